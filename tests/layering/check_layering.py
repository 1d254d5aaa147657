#!/usr/bin/env python3
"""Checks every #include under src/ against the layers of the program.

The allowed arrows between subsystems are the DEPS of each velmora_subsystem(...) call in
src/<sub>/CMakeLists.txt: the link lists are the single source of truth, so a subsystem may
include its own headers and those of the subsystems it names directly (naming a library you
use is clearer than reaching it through someone else's list). The DEPS graph itself must
have no cycle, which keeps every arrow pointing down.

System headers follow the platform boundary: SDL only in src/platform/sdl/, OpenGL only in
src/render/gl/, operating-system headers and calls only in src/platform/ (sockets also in
src/net/). A few folders have a named exception below.

Usage: check_layering.py SRC_DIR
Prints one `path:line: message` per violation. Exit status: 0 clean, 1 violations,
2 when the tree cannot be read (usage, a CMakeLists.txt the checker cannot follow).
"""

import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")

# Header families by the folders (paths from src/) allowed to include them.
SDL_HEADER = re.compile(r"^(SDL\.h|SDL_[^/]*|SDL2/.*)$")
GL_HEADER = re.compile(r"^(GL|GLES[0-9]*|EGL|KHR|epoxy|glad|OpenGL)/.*$")
FFMPEG_HEADER = re.compile(r"^(libav[a-z]*|libsw[a-z]*|libpostproc)/.*$")
OS_HEADER = re.compile(
    r"^(sys/.*|linux/.*|asm/.*|net/.*|netinet/.*|arpa/.*|fontconfig/.*|X11/.*|wayland-.*"
    r"|unistd|dlfcn|link|pthread|fcntl|spawn|pwd|grp|dirent|poll|termios|sched|semaphore"
    r"|syslog|netdb|ifaddrs|mqueue|aio|glob|fnmatch|wordexp|ftw|libgen|strings|utime|utmpx?"
    r"|pty|paths|mntent|shadow|execinfo|err|getopt|iconv|langinfo|regex|windows)(\.h)?$"
)
SOCKET_HEADER = re.compile(
    r"^(sys/socket|sys/select|sys/un|sys/ioctl|netinet/.*|arpa/.*|netdb|poll|fcntl|unistd)"
    r"(\.h)?$"
)

# Operating-system functions that come through standard headers, so no include gives them
# away. Calls qualified by anything but std:: are someone's own functions.
OS_CALLS = (
    "localtime_r gmtime_r ctime_r asctime_r strerror_r tzset timegm getenv setenv unsetenv "
    "putenv popen pclose realpath mkstemp mkdtemp fileno fdopen getpid"
).split()
CALL_KEYWORDS = ("return", "co_return", "throw", "case", "else", "do")
OS_CALL = re.compile(r"\b(" + "|".join(OS_CALLS) + r")\s*\(")

# (folder from src/, what it may include besides the common rules, why).
EXCEPTIONS = (
    ("platform/", "os", "the platform layer is where the operating system is called"),
    ("platform/sdl/", "sdl", "the SDL back end"),
    ("render/gl/", "gl", "the OpenGL renderer"),
    ("video/", "ffmpeg", "full-screen movies are decoded by FFmpeg's libraries"),
    ("net/", "sockets", "sockets are the network subsystem's own job"),
    ("file/", "iconv.h", "host paths and character encodings convert through glibc iconv"),
)

# Headers of these folders expose SDL or OpenGL types, so including them elsewhere would
# bring those libraries in through the back door.
BACK_END_FOLDERS = (("platform/sdl/", "SDL"), ("render/gl/", "OpenGL"))

NOT_FROM_SRC = " is no file under src/ (write includes from src/)"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)


class ConfigError(Exception):
    pass


# --- CMake --------------------------------------------------------------------------------


def cmake_tokens(text):
    """Splits CMake text into (token, quoted) pairs, dropping comments."""
    tokens = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif c == "#":
            bracket = re.match(r"#\[(=*)\[", text[i:])
            if bracket:
                end = text.find("]" + bracket.group(1) + "]", i)
                i = n if end < 0 else end + len(bracket.group(1)) + 2
            else:
                end = text.find("\n", i)
                i = n if end < 0 else end
        elif c in "()":
            tokens.append((c, False))
            i += 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            tokens.append((text[i + 1 : j], True))
            i = j + 1
        else:
            j = i
            while j < n and not text[j].isspace() and text[j] not in '()#"':
                j += 1
            tokens.append((text[i:j], False))
            i = j
    return tokens


def subsystem_calls(text):
    """Yields the argument list of every velmora_subsystem(...) call in a CMake file."""
    tokens = cmake_tokens(text)
    for k, (token, quoted) in enumerate(tokens):
        if quoted or token.lower() != "velmora_subsystem":
            continue
        if k + 1 >= len(tokens) or tokens[k + 1] != ("(", False):
            continue
        args = []
        depth = 0
        for token2, quoted2 in tokens[k + 2 :]:
            if not quoted2 and token2 == "(":
                depth += 1
            elif not quoted2 and token2 == ")":
                if depth == 0:
                    break
                depth -= 1
            args.append(token2)
        else:
            raise ConfigError("velmora_subsystem( is never closed")
        yield args


def read_subsystems(src):
    """Maps each folder under src/ to the subsystems its DEPS name (velmora_<sub> targets)."""
    deps = {}
    for name in sorted(os.listdir(src)):
        folder = os.path.join(src, name)
        if not os.path.isdir(folder):
            continue
        cmake = os.path.join(folder, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            if any(f.endswith(SOURCE_EXTENSIONS) for _, _, files in os.walk(folder) for f in files):
                raise ConfigError(f"src/{name}/ holds sources but no CMakeLists.txt")
            continue
        with open(cmake, encoding="utf-8") as f:
            calls = list(subsystem_calls(f.read()))
        where = f"src/{name}/CMakeLists.txt"
        if len(calls) != 1:
            raise ConfigError(f"{where}: expected one velmora_subsystem(...), found {len(calls)}")
        args = calls[0]
        if not args or args[0] != name:
            got = args[0] if args else "nothing"
            raise ConfigError(f"{where}: velmora_subsystem({got}) is not named after its folder")
        names = []
        section = None
        for arg in args[1:]:
            if arg in ("SOURCES", "DEPS"):
                section = arg
            elif section == "DEPS" and arg.startswith("velmora_"):
                names.append(arg[len("velmora_") :])
        deps[name] = names
    for name, names in deps.items():
        for dep in names:
            if dep not in deps:
                raise ConfigError(
                    f"src/{name}/CMakeLists.txt: DEPS names velmora_{dep}, which is no subsystem"
                )
    return deps


def find_cycle(deps):
    """Returns one cycle of the DEPS graph as a list of subsystems (first == last), or None."""
    state = {}
    path = []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for dep in deps[node]:
            if state.get(dep) == "open":
                return path[path.index(dep) :] + [dep]
            if dep not in state:
                cycle = visit(dep)
                if cycle:
                    return cycle
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(deps):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


# --- C++ sources ---------------------------------------------------------------------------


def strip_source(text):
    """Returns (without_comments, without_comments_or_literals), newlines kept in place."""
    keep = []
    code = []
    i = 0
    n = len(text)

    def blank(s):
        return "".join(ch if ch == "\n" else " " for ch in s)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            keep.append(blank(text[i:end]))
            code.append(blank(text[i:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            keep.append(blank(text[i:end]))
            code.append(blank(text[i:end]))
            i = end
        elif c == '"' or (c == "'" and not digit_separator(text, i)):
            raw = c == '"' and raw_string_prefix(text, i)
            delimiter = re.match(r'"([^()\\\s]{0,16})\(', text[i : i + 20]) if raw else None
            if delimiter:
                close = ")" + delimiter.group(1) + '"'
                end = text.find(close, i)
                end = n if end < 0 else end + len(close)
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end, n)
                if end < n and text[end] == c:
                    end += 1
            keep.append(text[i:end])
            code.append(blank(text[i:end]))
            i = end
        else:
            keep.append(c)
            code.append(c)
            i += 1
    return "".join(keep), "".join(code)


def raw_string_prefix(text, i):
    """True when the quote at i opens a raw string literal (R"(...)", u8R"x(...)x", ...)."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] == "_"):
        j -= 1
    return text[j:i] in ("R", "u8R", "uR", "UR", "LR")


def digit_separator(text, i):
    """True when the quote at i separates digits (1'000) rather than opening a character."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_.'"):
        j -= 1
    return j < i and text[j].isdigit()


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def folder_allows(rel, what):
    """True when an EXCEPTIONS entry gives the folder of rel this family or header."""
    return any(rel.startswith(folder) and what == allowed for folder, allowed, _ in EXCEPTIONS)


def system_include_problem(rel, header):
    if SDL_HEADER.match(header):
        return None if folder_allows(rel, "sdl") else "SDL is included only in src/platform/sdl/"
    if GL_HEADER.match(header):
        return None if folder_allows(rel, "gl") else "OpenGL is included only in src/render/gl/"
    if FFMPEG_HEADER.match(header):
        return None if folder_allows(rel, "ffmpeg") else "FFmpeg is included only in src/video/"
    if OS_HEADER.match(header):
        if folder_allows(rel, "os") or folder_allows(rel, header):
            return None
        if SOCKET_HEADER.match(header) and folder_allows(rel, "sockets"):
            return None
        return "the operating system is called only in src/platform/"
    return None


def project_target(src, header):
    """The path from src/ an include names, or None for a system header. Includes are
    written from src/, never relative to the including file."""
    path = os.path.normpath(header)
    if not path.startswith("..") and os.path.isfile(os.path.join(src, path)):
        return path.replace(os.sep, "/")
    return None


def check_file(src, rel, deps, problems):
    with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
        text = f.read()
    without_comments, code = strip_source(text)
    subsystem = rel.split("/", 1)[0]
    for match in INCLUDE.finditer(without_comments):
        line = line_of(without_comments, match.start())
        where = f"src/{rel}:{line}"
        delimiter, header = match.group(1), match.group(2).strip()
        target = project_target(src, header)
        if target is None:
            if delimiter == '"':
                problems.append(f'{where}: "{header}"{NOT_FROM_SRC}')
                continue
            problem = system_include_problem(rel, header)
            if problem:
                problems.append(f"{where}: <{header}>: {problem}")
            continue
        for folder, library in BACK_END_FOLDERS:
            if target.startswith(folder) and not rel.startswith(folder):
                problems.append(
                    f"{where}: {target} brings {library} in; only src/{folder} includes it"
                )
        other = target.split("/", 1)[0]
        if other != subsystem and other not in deps.get(subsystem, ()):
            problems.append(f"{where}: {subsystem} -> {other} is not an allowed arrow")
    if folder_allows(rel, "os"):
        return
    for match in OS_CALL.finditer(code):
        before = code[: match.start()].rstrip()
        if before.endswith(".") or before.endswith("->"):
            continue
        if before.endswith("::"):
            qualifier = re.search(r"(\w*)\s*::$", before).group(1)
            if qualifier not in ("", "std"):
                continue
            before = before[: -len(qualifier) - 2].rstrip()
        previous = re.search(r"(\w+)$", before)
        if before.endswith(("*", "&")) or (previous and previous.group(1) not in CALL_KEYWORDS):
            continue  # a declaration of one's own function of that name, not a call
        line = line_of(code, match.start())
        problems.append(
            f"src/{rel}:{line}: {match.group(1)}() calls the operating system outside "
            "src/platform/"
        )


def source_files(src, subsystems):
    for name in sorted(subsystems):
        for root, dirs, files in os.walk(os.path.join(src, name)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_EXTENSIONS):
                    yield os.path.relpath(os.path.join(root, f), src).replace(os.sep, "/")


def check(src):
    """Returns the list of violations in the tree at src."""
    deps = read_subsystems(src)
    problems = []
    cycle = find_cycle(deps)
    if cycle:
        problems.append(
            f"src/{cycle[0]}/CMakeLists.txt: DEPS form a cycle: " + " -> ".join(cycle)
        )
    for rel in source_files(src, deps):
        check_file(src, rel, deps, problems)
    return problems


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: check_layering.py SRC_DIR", file=sys.stderr)
        return 2
    try:
        problems = check(argv[1])
    except ConfigError as error:
        print(f"check_layering: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
