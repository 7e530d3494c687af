#!/usr/bin/env python3
"""Turns the renderer's "reference.json" into the manual's last two chapters.

    reference.py REFERENCE_JSON OUTPUT_MD

"Effect parameter reference": per effect its picture, description, category, a table of its
parameters (title, range and unit, default, whole numbers, definition) and its presets.
"Glossary": every term of the program's definitions, sorted by term.
The tables are HTML inside the Markdown so that long definitions wrap in fixed columns.
"""
import html
import json
import sys


def number(value):
    """A parameter value as the program shows it: whole numbers without a point, others short."""
    if float(value).is_integer():
        text = str(int(value))
    else:
        text = f"{value:.4f}".rstrip("0").rstrip(".")
    return text.replace("-", "−")


def cell(text):
    return html.escape(text, quote=False)


def with_unit(text, unit):
    return f"{text} {unit}" if unit else text


# Parameters the program offers as a picker: it stores the option's index, and the user reads the
# option's name, so the manual names the options instead of printing indices.
PICKER_OPTIONS = {"slope": ("12", "24", "48")}


def picker_options(p):
    options = PICKER_OPTIONS.get(p["key"])
    if not options or not p["integral"] or len(options) != int(p["max"]) - int(p["min"]) + 1:
        return None
    return options


def range_text(p):
    options = picker_options(p)
    if options:
        return with_unit(", ".join(options[:-1]) + " or " + options[-1], p["unit"])
    return with_unit(f"{number(p['min'])} to {number(p['max'])}", p["unit"])


def value_text(p, value, unit=True):
    """A stored value as the control shows it: a picker's option name, else the number."""
    options = picker_options(p) if p else None
    if options and float(value).is_integer() and 0 <= int(value) - int(p["min"]) < len(options):
        text = options[int(value) - int(p["min"])]
    else:
        text = number(value)
    return with_unit(text, p["unit"]) if unit and p else text


def parameter_table(parameters):
    rows = [
        '<table class="parameters">',
        '<colgroup><col class="title"/><col class="range"/><col class="default"/>'
        '<col class="whole"/><col class="definition"/></colgroup>',
        "<thead><tr><th>Parameter</th><th>Range</th><th>Default</th><th>Whole</th>"
        "<th>Definition</th></tr></thead>",
        "<tbody>",
    ]
    for p in parameters:
        rows.append(
            "<tr>"
            f"<td>{cell(p['title'])}</td>"
            f"<td>{cell(range_text(p))}</td>"
            f"<td>{cell(value_text(p, p['default']))}</td>"
            f"<td>{'yes' if p['integral'] else 'no'}</td>"
            f"<td>{cell(p['definition']) if p['definition'] else '—'}</td>"
            "</tr>"
        )
    rows.append("</tbody></table>")
    return "\n".join(rows)


def preset_table(presets, parameters):
    rows = ['<table class="presets">', "<thead><tr><th>Preset</th><th>Settings</th></tr></thead>", "<tbody>"]
    for preset in presets:
        values = ", ".join(
            f"{parameters[key]['title'] if key in parameters else key} {preset_value(parameters.get(key), value)}"
            for key, value in sorted(preset["values"].items())
        )
        values = values or "every parameter at its default"
        rows.append(f"<tr><td>{cell(preset['name'])}</td><td>{cell(values)}</td></tr>")
    rows.append("</tbody></table>")
    return "\n".join(rows)


def preset_value(p, value):
    # Numbers stay bare in the presets, as before; a picker's option carries its unit.
    return value_text(p, value) if p and picker_options(p) else number(value)


def markdown_text(text):
    """Plain text made safe for Markdown paragraphs and headings."""
    out = html.escape(text, quote=False)
    for mark in "\\`*_[]#|":
        out = out.replace(mark, "\\" + mark)
    return out


def effect_section(effect):
    parameters = {p["key"]: p for p in effect["parameters"]}
    name = markdown_text(effect["name"])
    lines = [
        f"## {name} {{.effect}}",
        "",
        f"*{markdown_text(effect['category'])}.* {markdown_text(effect['detail'])}",
        "",
        f"![The {name} controls, as the effect editor shows them.]({effect['image']})",
        "",
    ]
    if effect["parameters"]:
        lines += [parameter_table(effect["parameters"]), ""]
    else:
        lines += ["This effect has no parameters of its own.", ""]
    if effect["presets"]:
        lines += [f"Presets of the {name}:", "", preset_table(effect["presets"], parameters), ""]
    else:
        lines += [f"The {name} has no factory presets.", ""]
    return lines


def glossary(definitions):
    lines = ['<dl class="glossary">']
    for term in sorted(definitions, key=lambda t: (t.casefold(), t)):
        lines.append(f"<dt>{cell(term)}</dt><dd>{cell(definitions[term])}</dd>")
    lines.append("</dl>")
    return lines


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: reference.py REFERENCE_JSON OUTPUT_MD\n")
        return 2
    with open(argv[1], encoding="utf-8") as source:
        reference = json.load(source)
    lines = [
        "# Effect parameter reference",
        "",
        "Every built-in effect, in the order the effect editor lists them: what it does, the "
        "family it belongs to, each parameter with its range, its default and whether it takes "
        "whole numbers only, and the presets it comes with. The definitions are the texts the "
        "program shows when hover descriptions are on.",
        "",
    ]
    for effect in reference["effects"]:
        lines += effect_section(effect)
    lines += [
        "# Glossary",
        "",
        "The terms the program explains in its hover descriptions, in alphabetical order.",
        "",
    ]
    lines += glossary(reference["definitions"])
    with open(argv[2], "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
