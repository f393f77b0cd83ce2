"""The layer check finds an include that crosses the layers and passes the ones that do not."""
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
    "tools/pack.cpp": '#include "transit/trailer_layout.h"\n#include "data_reader.h"\n',
}
CROSSING = {
    "src/console/terminal.cpp": '#include "quiz/stop.h"\n',
    "src/screens/reward.cpp": ' #  include "transit/byte_file.h"\n',
    "src/questions/ask.cpp": '#include "console/console.h"\n',
    "src/transit/startup.cpp": '#include "config/palette.h"\n',
    "tools/draw.cpp": '#include "console/console.h"\n',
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
    code, out = run(FILES)
    assert code == 0, out
    code, out = run({**FILES, **CROSSING})
    assert code == 1, out
    for name in CROSSING:
        assert f"{name}:1:" in out, f"{name} not reported:\n{out}"
    assert out.count(" may not include ") == len(CROSSING), out
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
