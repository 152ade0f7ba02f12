"""The dialogue's texts for the Python tests: the bytes the program writes, in code page 866 (the
DOS Cyrillic one); what a console shows of them, each byte as the ANSI code page 1251 has it,
since the console device writes in that page; and what they say, the bytes read in 866."""

PROMPT1_BYTES = b"\x82\xa2\xa5\xa4\xa8\xe2\xa5 1-\xa5 \xe7\xa8\xe1\xab\xae"
PROMPT2_BYTES = b"\x82\xa2\xa5\xa4\xa8\xe2\xa5 2-\xa5 \xe7\xa8\xe1\xab\xae"
RESULT_BYTES = b"\x90\xa5\xa7\xe3\xab\xec\xe2\xa0\xe2 "

# On the screen: "‚ўҐ¤ЁвҐ 1-Ґ зЁб«®", "‚ўҐ¤ЁвҐ 2-Ґ зЁб«®" and "ђҐ§г«мв в " (a no-break space
# before its last letter).
PROMPT1, PROMPT2, RESULT = (
    text.decode("cp1251") for text in (PROMPT1_BYTES, PROMPT2_BYTES, RESULT_BYTES))
# Read in 866: "Введите 1-е число", "Введите 2-е число" and "Результат ".
PROMPT1_READ, PROMPT2_READ, RESULT_READ = (
    text.decode("cp866") for text in (PROMPT1_BYTES, PROMPT2_BYTES, RESULT_BYTES))
