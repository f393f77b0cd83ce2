#!/usr/bin/python3
"""Renders real screens of the running program into the pictures of docs/: the program runs in a
pseudo-terminal, pyte reads its screen back cell by cell, and PIL draws the cells with the VGA
palette and a monospace font (Debian: python3-pil, fonts-dejavu-core).

    scripts/render-screens.py build/pristine/zarnip [docs]

Makes question.png (the first question in colour), go.png (the reward animation's GO!! frame),
saver.png (the screen saver, after twenty idle seconds), monochrome.png (after S then N),
configuration.png (the configuration screen), score.png (the score box after Escape) and
reward.gif (one reward run, frame by frame as the terminal received it). Takes about 30 s,
most of it the twenty idle seconds before the screen saver.
"""

import os
import sys
import time

import pyte
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from kit.quiz import TRIVIA_KEYS, wait_for_question  # noqa: E402
from kit.term import ESC, VGA_RGB, Recorder, ZarnipTerm, console_colour  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CELL_W, CELL_H, FONT_SIZE = 9, 18, 15
COLS, ROWS = 80, 25


def snapshot(t):
    """The screen as rows of (character, foreground, background) console colours."""
    grid = []
    for row in range(ROWS):
        line = []
        for col in range(COLS):
            ch = t.screen.buffer[row][col]
            fg = console_colour(ch.fg, bright=ch.bold)
            if ch.fg == "default" and ch.bold:
                fg = 15  # the monochrome tier's intensity
            bg = console_colour(ch.bg, background=True)
            if ch.reverse:
                fg, bg = bg, fg
            line.append((ch.data or " ", fg, bg))
        grid.append(line)
    return grid


class Painter:
    def __init__(self):
        self.font = ImageFont.truetype(FONT, FONT_SIZE)

    def block(self, draw, x, y, ch, fg):
        """The block and shade glyphs as the VGA font draws them: filled cell parts."""
        w, h = CELL_W, CELL_H
        parts = {"█": (0, 0, w, h), "▀": (0, 0, w, h // 2), "▄": (0, h // 2, w, h),
                 "▌": (0, 0, w // 2, h), "▐": (w // 2, 0, w, h)}
        if ch in parts:
            x0, y0, x1, y1 = parts[ch]
            draw.rectangle((x + x0, y + y0, x + x1 - 1, y + y1 - 1), fill=fg)
            return True
        density = {"░": 4, "▒": 2, "▓": 1}.get(ch)
        if density:
            for dy in range(h):
                for dx in range(w):
                    on = (dx + dy) % 2 == 0 if density == 2 else (
                        (dx % 2 == 0 and dy % 2 == 0) if density == 4 else not (dx % 2 and dy % 2))
                    if on:
                        draw.point((x + dx, y + dy), fill=fg)
            return True
        return False

    def image(self, grid):
        img = Image.new("RGB", (COLS * CELL_W, ROWS * CELL_H), VGA_RGB[0])
        draw = ImageDraw.Draw(img)
        for r, line in enumerate(grid):
            for c, (ch, fg, bg) in enumerate(line):
                x, y = c * CELL_W, r * CELL_H
                draw.rectangle((x, y, x + CELL_W - 1, y + CELL_H - 1), fill=VGA_RGB[bg])
                if ch.strip() and not self.block(draw, x, y, ch, VGA_RGB[fg]):
                    draw.text((x, y + 1), ch, font=self.font, fill=VGA_RGB[fg])
        return img


def go_shown(t):
    return t.text(10, 51, 54) == "GO!!" and t.cell(51, 10).fg == 15


def frames_between(recorder, start, end):
    """[(seconds after start, screen)] of the chunks from start to end, replayed on a fresh
    screen; chunks less than 20 ms apart make one frame (a GIF shows nothing shorter)."""
    screen = pyte.Screen(COLS, ROWS)
    stream = pyte.ByteStream(screen)
    view = type("View", (), {"screen": screen})()
    frames = []
    for at, data in recorder.chunks:
        if at > end:
            break
        stream.feed(data)
        if at < start:
            continue
        if frames and at - start - frames[-1][0] < 0.02:
            frames[-1] = (frames[-1][0], snapshot(view))
        else:
            frames.append((at - start, snapshot(view)))
    return frames


def reward_run(t, recorder):
    """Answers until one answer is right; returns (the GO!! frame, [(seconds, frame)] of the
    whole run from the key to the restored screen)."""
    for _ in range(80):
        question = wait_for_question(t)
        t.send(TRIVIA_KEYS.get(question, "1"))
        start = time.monotonic()
        go = None
        while time.monotonic() - start < 1.6:
            if t.pump(0.001) and go is None and go_shown(t):
                go = snapshot(t)
        if go is not None:
            return go, frames_between(recorder, start, time.monotonic())
    raise SystemExit("no right answer in 80 questions")


# The quiz the pictures show: one seed, so that a second run draws the same questions and
# leaves the pictures as they are (the saver's and the reward's frames still follow the clock).
SEED = 1995


def main():
    exe = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "docs")
    os.makedirs(out, exist_ok=True)
    paint = Painter()

    def save(name, grid):
        paint.image(grid).save(os.path.join(out, name), optimize=True)
        print("wrote", os.path.join(out, name))

    with ZarnipTerm(exe, args=("--seed", str(SEED))) as t:
        recorder = Recorder(t)
        wait_for_question(t)
        save("question.png", snapshot(t))
        go, frames = reward_run(t, recorder)
        save("go.png", go)
        # The GIF: each frame shown until the next arrived, the last one for a second.
        images = [paint.image(grid) for _, grid in frames]
        times = [at for at, _ in frames]
        durations = [int(round((b - a) * 1000)) for a, b in zip(times, times[1:])] + [1000]
        images[0].save(os.path.join(out, "reward.gif"), save_all=True, append_images=images[1:],
                       duration=durations, loop=0, optimize=True)
        print("wrote", os.path.join(out, "reward.gif"), "(%d frames)" % len(images))
        wait_for_question(t)
        # Twenty idle seconds, then the saver's car on its way.
        t.wait_for(lambda s: s.text(12, 45, 45) != "█" or s.text(13, 42, 42) != "o", timeout=25,
                   what="the screen saver")
        time.sleep(1.5)
        t.pump(0)
        save("saver.png", snapshot(t))
        t.send("S")  # wakes the saver; counts as the key pressed
        t.wait_text("Color? Y/N", row=14, col=30)
        t.settle()
        save("configuration.png", snapshot(t))
        t.send("N")  # monochrome, stored in the temporary copy the harness runs
        t.wait_for(lambda s: "KELVO" not in s.row_text(12), what="the quiz screen back")
        t.settle()
        save("monochrome.png", snapshot(t))
        t.send("S")
        t.wait_text("Color? Y/N", row=14, col=30)
        t.send("Y")
        t.wait_for(lambda s: "KELVO" not in s.row_text(12), what="the quiz screen back")
        t.settle()
        t.send(ESC)
        t.wait_exit()
        save("score.png", snapshot(t))


main()
