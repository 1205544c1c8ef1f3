#!/usr/bin/env python3
"""The user's texts as the catalogue (src/product/messages.h) writes them.

For the checks of this folder, which are not C++: they take the messages
and the notes' Russian lines from the one table the program is built from,
rather than from copies of their own.

Usage: catalogue.py english|russian|notes ID [FILLED]

prints the English or Russian text of the message ID (kStart, say), or the
notes' Russian line ID (kCompiledIn), in UTF-8 without a line end, with
FILLED in its hole ("{NAME}") when given. Exit status 2 for an unknown ID.
"""
import re
import sys
from pathlib import Path

CATALOGUE = Path(__file__).resolve().parents[2] / "src" / "product" / "messages.h"

# One or more C++ string literals in a row, which the compiler joins.
LITERALS = r'((?:"(?:[^"\\]|\\.)*"\s*)+)'


def _text(literals):
    """The joined literals' text; the catalogue's texts use only \\\\ and \\"."""
    text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
    unknown = re.search(r'\\[^\\"]', text.replace("\\\\", ""))
    if unknown:
        raise ValueError(f"an escape this reader does not know: {unknown.group(0)}")
    return re.sub(r'\\(.)', r"\1", text)


def _fixed_names(source):
    """The fixed names' constants, from the header that the catalogue includes."""
    header = re.search(r'#include "([^"]*fixed_names\.h)"', source).group(1)
    text = (CATALOGUE.parents[1] / header).read_text(encoding="utf-8")
    return dict(re.findall(r'inline constexpr std::string_view (k\w+) = "([^"\\]*)";', text))


def _read():
    source = CATALOGUE.read_text(encoding="utf-8")
    names = _fixed_names(source)

    def text(literals):
        # A fixed name by its constant, "{kOutputFolder}", as the build puts it in.
        return re.sub(r"\{(k\w+)\}", lambda match: names[match.group(1)], _text(literals))

    messages = {}
    for match in re.finditer(r"\{MessageId::(k\w+),\s*English<" + LITERALS + r">\(\),\s*(?:Console<" + LITERALS +
                             r">\(\)|kEnglishOnly)\}", source):
        messages[match.group(1)] = (text(match.group(2)), text(match.group(3)) if match.group(3) else "")
    notes = {match.group(1): text(match.group(2))
             for match in re.finditer(r"\{NotesTextId::(k\w+),\s*Notes<" + LITERALS + r">\(\)\}", source)}
    # Every id of the two enumerations read, or the table's form has changed
    # beyond this reader.
    for enumeration, read in (("MessageId", messages), ("NotesTextId", notes)):
        body = re.search(r"enum class " + enumeration + r" \{([^}]*)\}", source).group(1)
        ids = set(re.findall(r"\b(k\w+)", body)) - {"kCount"}
        if ids != set(read):
            raise ValueError(f"{CATALOGUE}: could not read the texts of {sorted(ids - set(read))}")
    return messages, notes


MESSAGES, NOTES = _read()


def fill(text, filled):
    """`text` with `filled` in its hole, if it has one."""
    return re.sub(r"\{\w+\}", lambda _: filled, text, count=1)


def english(message, filled=""):
    return fill(MESSAGES[message][0], filled)


def russian(message, filled=""):
    return fill(MESSAGES[message][1], filled)


def notes(line):
    return NOTES[line]


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in ("english", "russian", "notes"):
        print("usage: catalogue.py english|russian|notes ID [FILLED]", file=sys.stderr)
        return 2
    kind, name = argv[1], argv[2]
    table = NOTES if kind == "notes" else MESSAGES
    if name not in table:
        print(f"catalogue.py: no {kind} text {name}", file=sys.stderr)
        return 2
    filled = argv[3] if len(argv) == 4 else ""
    text = notes(name) if kind == "notes" else (english if kind == "english" else russian)(name, filled)
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
