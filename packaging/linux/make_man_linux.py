#!/usr/bin/env python3
"""Writes a program's manual page from its own --help, so that the two cannot disagree:

    make_man_linux.py OUTPUT NAME VERSION SUMMARY EXTRA_ROFF PROGRAM [HELP_NAME]

runs `PROGRAM --help` and turns the text into man(7) source: the "Usage:" line becomes the
SYNOPSIS, the text before the first "Heading:" line the DESCRIPTION, each "Heading:" line a
section. In a section, a line that starts with two blanks and a dash is an option: what
stands before the first run of blanks is the option, the rest and the lines below it at the
same column its text (filled); lines indented deeper keep their layout (a table inside an
option). Other indented lines keep their layout too (examples). HELP_NAME is the name the
help prints for the program when it differs from NAME; it is replaced by NAME. EXTRA_ROFF
(man(7) source, or "-" for none) is added at the end.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"^  (-\S.*?)(?: {2,}(\S.*))?$")
HEADING = re.compile(r"^([A-Z][A-Za-z ]*):$")


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def literal(lines, indent):
    """Lines shown as written, their indentation kept relative to `indent`."""
    out = [".nf"]
    out += [escape(line[indent:]) if line.strip() else "" for line in lines]
    return out + [".fi"]


def option_item(option, column, first, rest):
    """One option: its text's column, the text on the option's line, the lines below it."""
    out = [".TP", "\\fB" + escape(option) + "\\fR"]
    if not first and rest:
        column = len(rest[0]) - len(rest[0].lstrip())
    filled, deeper = [], []
    for line in rest:
        if deeper or len(line) - len(line.lstrip()) > column:
            deeper.append(line)
        else:
            filled.append(line.strip())
    if first:
        out.append(escape(first))
    out += [escape(line) for line in filled]
    if deeper:
        out += literal(deeper, column)
    return out


def section_body(lines):
    out, index = [], 0
    while index < len(lines):
        line = lines[index]
        match = OPTION.match(line)
        if match:
            start = match.start(2) if match.group(2) else 0
            index += 1
            rest = []
            while index < len(lines) and lines[index].startswith("   ") and \
                    not OPTION.match(lines[index]):
                rest.append(lines[index])
                index += 1
            out += option_item(match.group(1).strip(), start, match.group(2), rest)
        elif not line.strip():
            index += 1
        elif line.startswith(" "):
            block = []
            while index < len(lines) and lines[index].startswith(" ") and \
                    not OPTION.match(lines[index]):
                block.append(lines[index])
                index += 1
            indent = min(len(x) - len(x.lstrip()) for x in block)
            out += [".PP", ".RS"] + literal(block, indent) + [".RE"]
        else:
            out.append(".PP")
            while index < len(lines) and lines[index].strip() and \
                    not lines[index].startswith(" "):
                out.append(escape(lines[index]))
                index += 1
    return out


def manual(name, version, summary, help_text):
    lines = help_text.rstrip("\n").split("\n")
    usage = lines.pop(0)
    if not usage.startswith("Usage: " + name):
        raise SystemExit(f"make_man_linux: help does not start with 'Usage: {name}': {usage}")
    out = [f'.TH {name.upper()} 1 "" "{name} {version}" "User Commands"', ".nh", ".ad l",
           ".SH NAME", f"{escape(name)} \\- {escape(summary)}",
           ".SH SYNOPSIS", f".B {escape(name)}", escape(usage[len("Usage: " + name):].strip()),
           ".SH DESCRIPTION"]
    section = []
    for line in lines + ["End:"]:
        heading = HEADING.match(line)
        if heading:
            out += section_body(section)
            section = []
            if line != "End:":
                out.append(".SH " + heading.group(1).upper())
        else:
            section.append(line)
    return "\n".join(out) + "\n"


def main():
    output, name, version, summary, extra, program = sys.argv[1:7]
    help_name = sys.argv[7] if len(sys.argv) > 7 else name
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True,
                               text=True).stdout
    if help_name != name:
        help_text = re.sub(r"(?<![\w-])" + re.escape(help_name) + r"(?![\w-])", name, help_text)
    page = manual(name, version, summary, help_text)
    if extra != "-":
        with open(extra, encoding="utf-8") as source:
            page += source.read()
    with open(output, "w", encoding="utf-8") as out:
        out.write(page)


if __name__ == "__main__":
    main()
