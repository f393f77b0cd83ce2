"""The layer check finds an include that crosses the layers and passes the ones that do not, and
finds a C++ file that no CMake list names."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

FILES = {
    "src/console/console.cpp": '#include "runtime/stop.h"\n#include "console/screen.h"\n',
    "src/screens/car.cpp": '#include "config/palette.h"\n#include <vector>\n',
    "src/questions/line.cpp": '#include "transit/lines.h"\n',
    "src/main.cpp": '#include "quiz/program.h"\n',
    "src/browser/browser_main.cpp": '#include "quiz/program.h"\n#include "browser/machine.h"\n',
    "src/terminal/room.cpp": '#include "console/key_decoder.h"\n',
    "tools/pack.cpp": '#include "transit/trailer_layout.h"\n#include "data_reader.h"\n',
}
CROSSING = {
    "src/terminal/terminal_machine.cpp": '#include "quiz/stop.h"\n',
    "src/console/driver.cpp": '#include "terminal/frame_writer.h"\n',
    "src/browser/browser_machine.cpp": '#include "terminal/terminal_io.h"\n',
    "src/screens/reward.cpp": ' #  include "transit/byte_file.h"\n',
    "src/questions/ask.cpp": '#include "console/console.h"\n',
    "src/transit/startup.cpp": '#include "config/palette.h"\n',
    "tools/draw.cpp": '#include "console/console.h"\n',
}

# Every file above is listed, at the top or in its folder's list; the unlisted ones are not.
LISTS = {
    "CMakeLists.txt": "add_executable(zarnip src/main.cpp)\nadd_subdirectory(src/console)\n"
                      + "".join(f"  {name}\n" for name in (*FILES, *CROSSING)
                                if not name.startswith("src/console/")),
    "src/console/CMakeLists.txt": "add_library(zarnip_console STATIC\n  console.cpp\n"
                                  "  driver.cpp)\n",
    "cmake/install.cmake": "add_library(zarnip_user_copy STATIC tools/launcher/user_copy.cpp)\n",
    "tools/launcher/user_copy.cpp": "",
}
UNLISTED = {
    "tests/unit/forgotten_test.cpp": "",
    "src/console/console_extra.cpp": "",  # a name that only extends a listed one
    "src/console/sole.cpp": "",  # the end of a listed name
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    code, out = run({**FILES, **LISTS})
    assert code == 0, out
    code, out = run({**FILES, **CROSSING, **LISTS})
    assert code == 1, out
    for name in CROSSING:
        assert f"{name}:1:" in out, f"{name} not reported:\n{out}"
    assert out.count(" may not include ") == len(CROSSING), out
    assert "in no CMake list" not in out, out
    code, out = run({**FILES, **LISTS, **UNLISTED})
    assert code == 1, out
    for name in UNLISTED:
        assert f"{name}: in no CMake list" in out, f"{name} not reported:\n{out}"
    assert out.count("in no CMake list") == len(UNLISTED) + 1, out  # and the summary line
    print("2 passed, 0 failed")


if __name__ == "__main__":
    main()
