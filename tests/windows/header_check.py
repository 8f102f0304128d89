#!/usr/bin/env python3
"""Generates the header check from our Linux headers (platform/include): the platform's
headers must agree with ours on everything the system relies on.

  header_check.py asserts   PLATFORM_INCLUDE OUT.cpp
      static_asserts compiled against mingw-w64's headers in the Windows build: each
      typedef of ours names the same type there (handles, pointers, function pointers)
      or one of the same width and signedness (integers), each struct field has the type
      ours gives it, and each function and method of windows.h, mmsystem.h and d3d8.h has
      the same signature, spelled in our types.
  header_check.py constants PLATFORM_INCLUDE OUT.cpp
      a program that prints every constant (macros and enumerators: value, size,
      signedness) and every struct's size and field offsets; built once against our
      headers on Linux and once against the platform's for Windows, its two outputs must
      be the same (tests/windows/test_windows.sh compares them).

d3dx8.h is one header on both targets, so only its constants and structs are printed.
"""
import re
import sys
from pathlib import Path

HEADERS = ["windows.h", "mmsystem.h", "d3d8.h", "d3dx8.h"]
# Shared by both targets (our own D3DX): its functions and classes are ours on both.
OWN_ON_BOTH = {"d3dx8.h"}
INTEGER_TYPES = {
    "int", "unsigned int", "char", "float", "uint8_t", "uint16_t", "uint32_t", "int32_t",
    "uintptr_t", "intptr_t", "long", "unsigned long", "short", "unsigned short",
}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def join_continuations(text):
    return re.sub(r"\\\n", " ", text)


def matching_brace(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    raise ValueError("unbalanced braces")


def parameter_types(params):
    params = params.strip()
    if params in ("", "void"):
        return []
    types = []
    for param in split_top(params):
        param = param.strip()
        param = re.sub(r"\s*=.*$", "", param)
        m = re.match(r"^(.*?[\s\*&])([A-Za-z_]\w*)(\[\d*\])?$", param)
        if m and m.group(1).strip() not in ("", "const", "struct"):
            t = m.group(1).strip() + ("*" if m.group(3) else "")
        else:
            t = param
        types.append(re.sub(r"\s+", " ", t))
    return types


def split_top(text):
    parts, depth, current = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    return parts


class Header:
    def __init__(self, name, text):
        self.name = name
        raw = join_continuations(strip_comments(text))
        self.macros = []
        for m in re.finditer(r"^\s*#\s*define\s+([A-Za-z_]\w*)(\(?)(.*)$", raw, flags=re.M):
            name, function_like, value = m.group(1), m.group(2), m.group(3).strip()
            if not function_like and value:
                self.macros.append(name)
        body = re.sub(r"^\s*#.*$", "", raw, flags=re.M)
        self.body = body
        self.enumerators = []
        for m in re.finditer(r"\benum\s+(\w+)\s*\{([^}]*)\}", body):
            for item in m.group(2).split(","):
                item = item.strip()
                if item:
                    self.enumerators.append(item.split("=")[0].strip())
        self.forward_structs = re.findall(r"^\s*struct\s+(\w+)\s*;", body, flags=re.M)
        self.typedefs = []
        for m in re.finditer(r"\btypedef\s+([^;{}]+);", body):
            decl = re.sub(r"\s+", " ", m.group(1).strip())
            fp = re.match(r"^(.*)\(\s*(\w+)?\s*\*\s*(\w+)\s*\)\s*\((.*)\)$", decl)
            if fp:
                ret, convention, name, params = fp.groups()
                conv = (convention + " ") if convention else ""
                self.typedefs.append((name, f"{ret.strip()} ({conv}*)({', '.join(parameter_types(params))})", "same"))
                continue
            t = re.match(r"^(.*?)\s*(\w+)$", decl)
            target, name = t.group(1).strip(), t.group(2)
            kind = "width" if target in INTEGER_TYPES else "same"
            self.typedefs.append((name, target, kind))
        self.structs = []
        for m in re.finditer(r"\bstruct\s+(\w+)\s*(:[^{]*)?\{", body):
            end = matching_brace(body, m.end() - 1)
            inner = body[m.end():end]
            self.structs.append((m.group(1), bool(m.group(2)), struct_fields(inner)))
        self.functions = []
        self.methods = []
        if name not in OWN_ON_BOTH:
            top = remove_blocks(body)
            for m in re.finditer(r"([A-Za-z_][\w\s\*]*?)\b(WINAPI\s+)?(\w+)\s*\(([^;{}]*)\)\s*;", top):
                ret = re.sub(r"\s+", " ", m.group(1).strip())
                if ret.startswith("typedef") or not ret:
                    continue
                conv = "WINAPI " if m.group(2) else ""
                self.functions.append((m.group(3), f"{ret} ({conv}*)({', '.join(parameter_types(m.group(4)))})"))
            for m in re.finditer(r"\bclass\s+(\w+)\s*(:[^{]*)?\{", body):
                cls = m.group(1)
                end = matching_brace(body, m.end() - 1)
                inner = body[m.end():end]
                for mm in re.finditer(r"virtual\s+([\w\s\*]+?)\s+(WINAPI\s+)?(\w+)\s*\(([^;{}]*)\)\s*(const)?\s*=\s*0\s*;", inner):
                    ret, conv, method, params, const = mm.groups()
                    conv = "WINAPI " if conv else ""
                    cq = " const" if const else ""
                    self.methods.append((cls, method, f"{ret.strip()} ({conv}{cls}::*)({', '.join(parameter_types(params))}){cq}"))


def remove_blocks(text):
    out, depth = "", 0
    for ch in text:
        if ch == "{":
            depth += 1
            out += ";" if depth == 1 else ""
        elif ch == "}":
            depth -= 1
        elif depth == 0:
            out += ch
    return out


def struct_fields(inner):
    """(name, type) of each field, the type spelled in the header's own names."""
    fields = []
    # Nested anonymous unions and structs only group fields; their members are the
    # struct's own for offsetof.
    flat = re.sub(r"\b(union|struct)\s*\{", ";", inner).replace("}", ";")
    for statement in flat.split(";"):
        statement = re.sub(r"\s+", " ", statement.strip())
        if not statement or "(" in statement or statement.startswith(("public:", "private:", "protected:")):
            continue
        m = re.match(r"^((?:const )?(?:unsigned )?[\w:]+)\s*(.*)$", statement)
        if not m or not m.group(2):
            continue
        base, declarators = m.group(1), m.group(2)
        for d in declarators.split(","):
            stars = d.count("*")
            bounds = re.findall(r"\[(.*?)\]", d)
            name = re.sub(r"\[.*?\]", "", d).replace("*", "").strip()
            if re.match(r"^[A-Za-z_]\w*$", name):
                spelled = base + "*" * stars + "".join(f"[{b}]" for b in bounds)
                fields.append((name, spelled))
    return fields


def load(include_dir):
    return [Header(name, (Path(include_dir) / name).read_text()) for name in HEADERS]


PRELUDE = """// Generated by tests/windows/header_check.py from platform/include; do not edit.
#include <windows.h>
#include <mmsystem.h>
#include <d3d8.h>
#include <d3dx8.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
"""


def write_asserts(headers, out):
    lines = [PRELUDE, "// The handle structs our headers name, so that a type of ours that the platform",
             "// lacks fails as an assertion rather than as an unknown name.",
             ]
    for h in headers:
        for s in h.forward_structs:
            # Only the handle structs: a platform typedef of the same name (RGNDATA) would clash.
            if s.endswith("__"):
                lines.append(f"struct {s};")
    count = 0
    lines.append("")
    for h in headers:
        lines.append(f"// {h.name}")
        for name, target, kind in h.typedefs:
            if kind == "width":
                lines.append(f"static_assert(sizeof({name}) == sizeof({target}) && "
                             f"std::is_signed_v<{name}> == std::is_signed_v<{target}>, "
                             f"\"{name}: width or signedness differs from {target}\");")
            else:
                lines.append(f"static_assert(std::is_same_v<{name}, {target}>, \"{name} is not {target}\");")
            count += 1
        if h.name not in OWN_ON_BOTH:
            for struct, has_base, fields in h.structs:
                for field, spelled in fields:
                    lines.append(f"static_assert(std::is_same_v<decltype({struct}::{field}), {spelled}>, "
                                 f"\"{struct}::{field} is not {spelled}\");")
                    count += 1
        for name, sig in h.functions:
            lines.append(f"static_assert(std::is_same_v<decltype(&{name}), {sig}>, \"{name}: signature\");")
            count += 1
        for cls, method, sig in h.methods:
            lines.append(f"static_assert(std::is_same_v<decltype(&{cls}::{method}), {sig}>, "
                         f"\"{cls}::{method}: signature\");")
            count += 1
    lines.append(f"\n// {count} assertions.")
    lines.append("int stakko_header_check_assertions = %d;" % count)
    Path(out).write_text("\n".join(lines) + "\n")


def write_constants(headers, out):
    lines = [PRELUDE, """#include <cstdio>

namespace {

template <typename T>
void Constant(const char* name, T value) {
    long long number;
    int is_signed;
    if constexpr (std::is_pointer_v<T>) {
        number = static_cast<long long>(reinterpret_cast<uintptr_t>(value));
        is_signed = 0;
    } else if constexpr (std::is_enum_v<T>) {
        number = static_cast<long long>(value);
        is_signed = std::is_signed_v<std::underlying_type_t<T>>;
    } else {
        number = static_cast<long long>(value);
        is_signed = std::is_signed_v<T>;
    }
    std::printf("constant %s %lld size %u signed %d\\n", name, number, static_cast<unsigned>(sizeof(T)), is_signed);
}

void Offset(const char* name, size_t offset) { std::printf("offset %s %u\\n", name, static_cast<unsigned>(offset)); }

}  // namespace

int main() {"""]
    skip_macros = {"WINAPI", "CALLBACK", "APIENTRY"}
    for h in headers:
        for name in h.macros:
            if name not in skip_macros:
                lines.append(f"    Constant(\"{name}\", {name});")
        for name in h.enumerators:
            lines.append(f"    Constant(\"{name}\", {name});")
        for name, has_base, fields in h.structs:
            lines.append(f"    std::printf(\"size {name} %u\\n\", static_cast<unsigned>(sizeof({name})));")
            if not has_base:
                for f, _ in fields:
                    lines.append(f"    Offset(\"{name}.{f}\", offsetof({name}, {f}));")
    lines.append("    return 0;\n}")
    Path(out).write_text("\n".join(lines) + "\n")


def main():
    mode, include_dir, out = sys.argv[1:4]
    headers = load(include_dir)
    if mode == "asserts":
        write_asserts(headers, out)
    elif mode == "constants":
        write_constants(headers, out)
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
