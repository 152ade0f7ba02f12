// Text streams: the stream record, the standard streams and the operations on them.
#pragma once

#include <cstdint>

#include "float80/float80.h"
#include "platform/win32.h"
#include "realtext/shortstring.h"

namespace product {

struct TEXTREC;

// A device is the set of routines in a record's slots; each takes the record alone and reports
// failure only through INOUTRES.
using TEXTPROC = void (*)(TEXTREC&);

inline constexpr std::int32_t MODE_CLOSED = 0xD7B0;
inline constexpr std::int32_t MODE_INPUT = 0xD7B1;
inline constexpr std::int32_t MODE_OUTPUT = 0xD7B2;

inline constexpr int TEXTRECBUFSIZE = 256;

struct TEXTREC {
  ::HANDLE HANDLE;
  std::int32_t MODE;
  std::int32_t BUFFERSIZE;
  std::int32_t RESERVED;
  std::int32_t BUFFERPOS;  // input: next unread byte; output: bytes waiting
  std::int32_t BUFFEREND;  // input: valid bytes
  std::uint8_t* BUFFERPTR;
  TEXTPROC OPENPROC;
  TEXTPROC TRANSFERPROC;
  TEXTPROC FLUSHPROC;
  TEXTPROC CLOSEPROC;
  std::uint8_t USERDATA[32];
  char NAME[256];
  ShortString<3> LINEBREAK;
  std::uint8_t BUFFER[TEXTRECBUFSIZE];
};

// The result of the last input/output operation; 0 is success. No stream operation clears it.
extern std::uint16_t INOUTRES;

// The results that the streams themselves give; a failed read passes the system's error on.
inline constexpr std::uint16_t IO_WRITE_FAILED = 101;  // fewer bytes written than were waiting
inline constexpr std::uint16_t IO_NOT_ASSIGNED = 102;  // the record was never set up
inline constexpr std::uint16_t IO_NOT_OPEN = 103;
inline constexpr std::uint16_t IO_NOT_OPEN_FOR_INPUT = 104;
inline constexpr std::uint16_t IO_NOT_OPEN_FOR_OUTPUT = 105;
inline constexpr std::uint16_t IO_INVALID_NUMBER = 106;  // the token read is not a number
inline constexpr std::uint16_t IO_ACCESS_DENIED = 5;     // what sharing and existence errors become
// The operating-system error of a failed call, until ERRNO2INOUTRES translates it.
extern std::int32_t ERRNO;

inline constexpr bool CTRLZMARKSEOF = true;
inline constexpr int DEFAULTTEXTLINEBREAKSTYLE = 1;  // 0 LF, 1 CR LF, 2 CR
inline const ::HANDLE UNUSEDHANDLE = INVALID_HANDLE_VALUE;

extern TEXTREC INPUT, OUTPUT, ERROUTPUT, STDOUT, STDERR;
extern ::HANDLE STDINPUTHANDLE, STDOUTPUTHANDLE, STDERRORHANDLE;

// Setting up and ending streams.
void ASSIGN(TEXTREC& t, const std::uint8_t* name);
void OPENSTDIO(TEXTREC& t, std::int32_t mode, ::HANDLE handle);
void SYSINITSTDIO();
void OPENTEXT(TEXTREC& t, std::int32_t mode);
void REWRITE(TEXTREC& t);
void RESET(TEXTREC& t);
void CLOSE(TEXTREC& t);
void FLUSH(TEXTREC& t);

template <int Capacity>
void ASSIGN(TEXTREC& t, const ShortString<Capacity>& name) {
  ASSIGN(t, name.bytes);
}

// Writing.
void WRITEBUFFER(TEXTREC& t, const void* bytes, std::int32_t count);
void WRITEBLANKS(TEXTREC& t, std::int32_t count);
void WRITESTRING(std::int32_t width, TEXTREC& t, const std::uint8_t* text);
void WRITEUNSIGNED(std::int32_t width, TEXTREC& t, std::uint32_t value);
void WRITEREAL(int realtype, std::int32_t decimals, std::int32_t width, TEXTREC& t,
               float80::Extended value);
void WRITELINEEND(TEXTREC& t);

template <int Capacity>
void WRITESTRING(std::int32_t width, TEXTREC& t, const ShortString<Capacity>& text) {
  WRITESTRING(width, t, text.bytes);
}

// Reading.
bool CHECKREAD(TEXTREC& t);
bool NEXTCHAR(TEXTREC& t, ShortString<255>& token, int capacity);
bool IGNORESPACES(TEXTREC& t);
void READNUMERIC(TEXTREC& t, ShortString<255>& token, int capacity);
float80::Extended READREAL(TEXTREC& t);
float80::Extended read_real_token(TEXTREC& t);  // READREAL's work after its wait for the unit
void READEND(TEXTREC& t);
void READLINEEND(TEXTREC& t);

// The plain-handle device; install_plain_device puts its slots for the record's mode.
void install_plain_device(TEXTREC& t);
void FILEOPENFUNC(TEXTREC& t);
void FILEREADFUNC(TEXTREC& t);
void FILEWRITEFUNC(TEXTREC& t);
void FILECLOSEFUNC(TEXTREC& t);
std::int32_t DO_READ(::HANDLE handle, std::uint8_t* buffer, std::int32_t count);
std::int32_t DO_WRITE(::HANDLE handle, const std::uint8_t* buffer, std::int32_t count);
bool DO_ISDEVICE(::HANDLE handle);
void DO_CLOSE(::HANDLE handle);
void ERRNO2INOUTRES();

}  // namespace product
