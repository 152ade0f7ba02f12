/* The dialogue's texts for the C++ tests and the C benchmark: the bytes the program writes, in
   code page 866 (the DOS Cyrillic one), and for C++ what a console shows of them, each byte as
   the ANSI code page 1251 has it, since the console device writes in that page. */
#pragma once

#define DIALOGUE_PROMPT1 "\x82\xA2\xA5\xA4\xA8\xE2\xA5 1-\xA5 \xE7\xA8\xE1\xAB\xAE"
#define DIALOGUE_PROMPT2 "\x82\xA2\xA5\xA4\xA8\xE2\xA5 2-\xA5 \xE7\xA8\xE1\xAB\xAE"
#define DIALOGUE_RESULT "\x90\xA5\xA7\xE3\xAB\xEC\xE2\xA0\xE2 "

#ifdef __cplusplus
#include <string>

namespace texts {

inline const std::string PROMPT1 = DIALOGUE_PROMPT1;
inline const std::string PROMPT2 = DIALOGUE_PROMPT2;
inline const std::string RESULT = DIALOGUE_RESULT;

inline const std::u16string PROMPT1_SHOWN =
    u"\u201A\u045E\u0490\u00A4\u0401\u0432\u0490 1-\u0490 \u0437\u0401\u0431\u00AB\u00AE";
inline const std::u16string PROMPT2_SHOWN =
    u"\u201A\u045E\u0490\u00A4\u0401\u0432\u0490 2-\u0490 \u0437\u0401\u0431\u00AB\u00AE";
inline const std::u16string RESULT_SHOWN =
    u"\u0452\u0490\u00A7\u0433\u00AB\u043C\u0432\u00A0\u0432 ";

}  // namespace texts
#endif
