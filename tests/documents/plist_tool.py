#!/usr/bin/env python3
"""An independent reader and writer of property lists for the project tests, on plistlib.

  plist_tool.py dump FILE        prints the property list as JSON (data as hex, dates as text)
  plist_tool.py write FILE JSON  writes the JSON file as a binary property list, keys in the
                                 order given; {"$real": x} forces a real, {"$int": n} an integer
"""
import json
import plistlib
import sys


def to_json(value):
    if isinstance(value, dict):
        return {key: to_json(item) for key, item in value.items()}
    if isinstance(value, list):
        return [to_json(item) for item in value]
    if isinstance(value, bytes):
        return {"$data": value.hex()}
    if hasattr(value, "isoformat"):
        return {"$date": value.isoformat()}
    if isinstance(value, float):
        return {"$real": value}
    return value


def from_json(value):
    if isinstance(value, dict):
        if "$real" in value:
            return float(value["$real"])
        if "$int" in value:
            return int(value["$int"])
        return {key: from_json(item) for key, item in value.items()}
    if isinstance(value, list):
        return [from_json(item) for item in value]
    return value


def main():
    if sys.argv[1] == "dump":
        with open(sys.argv[2], "rb") as f:
            value = plistlib.load(f)
        print(json.dumps(to_json(value)))
    elif sys.argv[1] == "write":
        with open(sys.argv[3]) as f:
            contents = json.load(f)
        with open(sys.argv[2], "wb") as f:
            plistlib.dump(from_json(contents), f, fmt=plistlib.FMT_BINARY, sort_keys=False)


main()
