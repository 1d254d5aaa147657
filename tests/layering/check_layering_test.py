#!/usr/bin/env python3
"""Runs the layering checker on a small tree built here: clean as written, then with one
forbidden include, call or arrow added at a time."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")

# Four layers (engine over display over file over platform) and a network subsystem, each
# using what its folder is allowed: the boundary headers in their own folders, a call that
# only looks like an operating-system one, quotes and comments that mention includes.
CLEAN = {
    "CMakeLists.txt": "add_subdirectory(platform)\n",
    "platform/CMakeLists.txt": (
        "velmora_subsystem(platform\n"
        "  SOURCES platform.cpp sdl/sdl_window.cpp\n"
        "  DEPS PkgConfig::SDL2 Threads::Threads)\n"
    ),
    "platform/platform.h": "#pragma once\n#include <cstdint>\n",
    "platform/platform.cpp": (
        '#include "platform/platform.h"\n'
        "#include <unistd.h>\n#include <time.h>\n#include <fontconfig/fontconfig.h>\n"
        "bool localTime(long t, tm* out) { return !localtime_r(&t, out); }\n"
        'const char* home() { return std::getenv("HOME"); }\n'
    ),
    "platform/sdl/sdl_window.h": '#pragma once\n#include <SDL.h>\n#include "platform/platform.h"\n',
    "platform/sdl/sdl_window.cpp": '#include "platform/sdl/sdl_window.h"\n#include <SDL_syswm.h>\n',
    "file/CMakeLists.txt": (
        "# The host boundary: paths and encodings. velmora_display is above us.\n"
        "velmora_subsystem(file SOURCES file.cpp encoding.cpp DEPS velmora_platform)\n"
    ),
    "file/file.h": '#pragma once\n#include <string>\n#include "platform/platform.h"\n',
    "file/file.cpp": '#include "file/file.h"\n#include <ctime>\n#include <filesystem>\n',
    "file/encoding.cpp": '#include "file/file.h"\n#include <iconv.h>\n',
    "display/CMakeLists.txt": (
        "velmora_subsystem(display\n"
        '  SOURCES layer.cpp "tween/easing.cpp"  # velmora_engine would be a cycle\n'
        "  DEPS velmora_file)\n"
    ),
    "display/layer.h": '#pragma once\n#include <memory>\n#include "file/file.h"\n',
    "display/layer.cpp": (
        '#include "display/layer.h"\n'
        '#include "display/tween/easing.h"\n'
        '// #include "engine/tags.h" would point up\n'
        "/* an include in a comment is no include:\n#include <SDL.h>\n*/\n"
        'const char* text = "#include <unistd.h> localtime_r(";\n'
        "const char* raw = R\"x(\" + getenv(\"HOME\") + \")x\";\n"
        "const int big = 1'000 + '\"'; const char* call = \"(getenv(\";\n"
    ),
    "display/tween/easing.h": "#pragma once\n",
    "display/tween/easing.cpp": '#include "display/tween/easing.h"\n',
    "engine/CMakeLists.txt": (
        "velmora_subsystem(engine SOURCES tags.cpp DEPS velmora_display velmora_file)\n"
    ),
    "engine/tags.h": '#pragma once\n#include "display/layer.h"\n',
    "engine/tags.cpp": (
        '#include "engine/tags.h"\n#include "file/file.h"\n#include <immintrin.h>\n'
        "struct Clock { const char* getenv(const char*); };\n"
        'const char* a(Clock& c) { return c.getenv("X"); }\n'
        'const char* b(Clock* c) { return c->getenv("X"); }\n'
        'namespace platform { const char* getenv(const char*); }\n'
        'const char* d() { return platform::getenv("X"); }\n'
    ),
    "net/CMakeLists.txt": "velmora_subsystem(net SOURCES socket.cpp DEPS velmora_platform)\n",
    "net/socket.cpp": "#include <sys/socket.h>\n#include <netinet/in.h>\n#include <unistd.h>\n",
}

SDL = ": SDL is included only in src/platform/sdl/"
GL = ": OpenGL is included only in src/render/gl/"
FFMPEG = ": FFmpeg is included only in src/video/"
OS = ": the operating system is called only in src/platform/"
CALL = "() calls the operating system outside src/platform/"
FROM_SRC = " is no file under src/ (write includes from src/)"

# (what is wrong, files added or replaced, the lines the checker must print).
VIOLATIONS = [
    (
        "an include pointing up",
        {"display/bad.cpp": '#include "display/layer.h"\n#include "engine/tags.h"\n'},
        ["src/display/bad.cpp:2: display -> engine is not an allowed arrow"],
    ),
    (
        "a subsystem reached only through another's DEPS",
        {"engine/bad.cpp": '#include <string>\n\n#include "platform/platform.h"\n'},
        ["src/engine/bad.cpp:3: engine -> platform is not an allowed arrow"],
    ),
    (
        "a sibling that is not in DEPS",
        {"net/bad.cpp": '#include "file/file.h"\n'},
        ["src/net/bad.cpp:1: net -> file is not an allowed arrow"],
    ),
    (
        "SDL outside platform/sdl/",
        {
            "platform/bad.cpp": "#include <SDL.h>\n",
            "file/bad.h": "  #  include <SDL2/SDL_video.h>\n",
        },
        [
            "src/file/bad.h:1: <SDL2/SDL_video.h>" + SDL,
            "src/platform/bad.cpp:1: <SDL.h>" + SDL,
        ],
    ),
    (
        "SDL through a back-end header",
        {"platform/bad.cpp": '#include "platform/sdl/sdl_window.h"\n'},
        [
            "src/platform/bad.cpp:1: platform/sdl/sdl_window.h brings SDL in; "
            "only src/platform/sdl/ includes it"
        ],
    ),
    (
        "OpenGL outside render/gl/",
        {"display/bad.cpp": "#include <epoxy/gl.h>\n#include <GL/gl.h>\n"},
        [
            "src/display/bad.cpp:1: <epoxy/gl.h>" + GL,
            "src/display/bad.cpp:2: <GL/gl.h>" + GL,
        ],
    ),
    (
        "FFmpeg outside video/",
        {"engine/bad.cpp": '#include <libavcodec/avcodec.h>\n#include <libswscale/swscale.h>\n'},
        [
            "src/engine/bad.cpp:1: <libavcodec/avcodec.h>" + FFMPEG,
            "src/engine/bad.cpp:2: <libswscale/swscale.h>" + FFMPEG,
        ],
    ),
    (
        "operating-system headers outside platform/",
        {
            "file/bad.cpp": "#include <unistd.h>\n#include <sys/stat.h>\n#include <dlfcn.h>\n",
            "display/bad.inc": "#include <fontconfig/fontconfig.h>\n#include <pthread.h>\n",
            "engine/bad.cpp": "#include <sys/socket.h>\n#include <iconv.h>\n",
        },
        [
            "src/display/bad.inc:1: <fontconfig/fontconfig.h>" + OS,
            "src/display/bad.inc:2: <pthread.h>" + OS,
            "src/engine/bad.cpp:1: <sys/socket.h>" + OS,
            "src/engine/bad.cpp:2: <iconv.h>" + OS,
            "src/file/bad.cpp:1: <unistd.h>" + OS,
            "src/file/bad.cpp:2: <sys/stat.h>" + OS,
            "src/file/bad.cpp:3: <dlfcn.h>" + OS,
        ],
    ),
    (
        "operating-system calls through standard headers",
        {
            "file/bad.cpp": (
                "#include <ctime>\n"
                "bool f(time_t t, tm* out) {\n"
                "  return !localtime_r(&t, out) || ::gmtime_r(&t, out);\n"
                "}\n"
                'const char* g() { return std::getenv ("HOME"); }\n'
            )
        },
        [
            "src/file/bad.cpp:3: localtime_r" + CALL,
            "src/file/bad.cpp:3: gmtime_r" + CALL,
            "src/file/bad.cpp:5: getenv" + CALL,
        ],
    ),
    (
        "includes not written from src/",
        {"display/bad.cpp": '#include "layer.h"\n#include "../display/layer.h"\n'},
        [
            'src/display/bad.cpp:1: "layer.h"' + FROM_SRC,
            'src/display/bad.cpp:2: "../display/layer.h"' + FROM_SRC,
        ],
    ),
    (
        "a cycle in DEPS",
        {
            "file/CMakeLists.txt": (
                "velmora_subsystem(file SOURCES file.cpp DEPS velmora_platform velmora_display)\n"
            )
        },
        ["src/display/CMakeLists.txt: DEPS form a cycle: display -> file -> display"],
    ),
]

# (what is wrong, files added or replaced, the message on standard error).
UNREADABLE = [
    (
        "DEPS naming no subsystem",
        {"net/CMakeLists.txt": "velmora_subsystem(net DEPS velmora_sockets)\n"},
        "src/net/CMakeLists.txt: DEPS names velmora_sockets, which is no subsystem",
    ),
    (
        "a subsystem not named after its folder",
        {"net/CMakeLists.txt": "velmora_subsystem(network DEPS velmora_platform)\n"},
        "src/net/CMakeLists.txt: velmora_subsystem(network) is not named after its folder",
    ),
    (
        "sources with no CMakeLists.txt",
        {"audio/mixer.cpp": "int x;\n"},
        "src/audio/ holds sources but no CMakeLists.txt",
    ),
]


def run_checker(files):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        for path, text in {**CLEAN, **files}.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run(
            [sys.executable, CHECKER, src], capture_output=True, text=True, check=False
        )
    return result.returncode, result.stdout.splitlines(), result.stderr.strip()


class CheckLayeringTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        self.assertEqual(run_checker({}), (0, [], ""))

    def test_each_violation_fails_with_file_line_and_rule(self):
        for what, files, expected in VIOLATIONS:
            with self.subTest(what):
                status, lines, _ = run_checker(files)
                self.assertEqual(status, 1)
                self.assertEqual(sorted(lines), sorted(expected))

    def test_unreadable_tree_is_a_usage_error(self):
        for what, files, expected in UNREADABLE:
            with self.subTest(what):
                self.assertEqual(run_checker(files), (2, [], "check_layering: " + expected))


if __name__ == "__main__":
    unittest.main()
