"""What the tests read from a build: the trailer's size, and the build installed under a staging
root as the package lays it out (the launcher and the program it copies for each player)."""

import os
import subprocess


def build_of(exe):
    """The build folder of a program it made: BUILD/zarnip, or BUILD/pristine/zarnip, which the
    end-to-end tests get."""
    folder = os.path.dirname(os.path.abspath(exe))
    return folder if os.path.exists(os.path.join(folder, "trailer.bin")) else os.path.dirname(folder)


def trailer_size(build):
    """The bytes of the trailer at the end of the program: the size of the build's trailer.bin."""
    return os.path.getsize(os.path.join(build, "trailer.bin"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stage_install(build, root, cmake="cmake"):
    """Installs the build under root/stage with the prefix /usr, readable by everyone as a
    package's files are whatever the umask; returns (stage, launcher, program). As one
    component: a whole install would rewrite the build's install_manifest.txt with the staged
    /usr paths, which its uninstall target then removes."""
    stage = os.path.join(root, "stage")
    os.makedirs(os.path.join(stage, "usr", "games"))  # there before, as on any system
    subprocess.run([cmake, "--install", build, "--prefix", "/usr", "--component", "Unspecified"],
                   env=dict(os.environ, DESTDIR=stage), check=True, stdout=subprocess.DEVNULL)
    pristine = read(os.path.join(build, "pristine", "zarnip"))
    launcher = program = None
    for top, dirs, files in os.walk(stage):
        for name in dirs + files:
            path = os.path.join(top, name)
            os.chmod(path, os.stat(path).st_mode | 0o444 | (0o111 if name in dirs else 0))
            if name == "zarnip" and not os.path.isdir(path):
                if read(path) == pristine:
                    program = path
                else:
                    launcher = path
    os.chmod(stage, 0o755)
    return stage, launcher, program
