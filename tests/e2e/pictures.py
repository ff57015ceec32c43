"""What the screen shows of the window: its pink dots, its canvas, and which of jellybox-sim's
pictures it is."""

import math
import os
import re
import subprocess
import tempfile

from PIL import Image, ImageChops

PINK = (255, 50, 100)
CANVAS = (780, 580)


def exactly(image, colour):
    """A mask (mode L) of the pixels of image that are exactly colour."""
    bands = [band.point(lambda v, c=c: 255 if v == c else 0) for band, c in zip(image.split(), colour)]
    return ImageChops.multiply(ImageChops.multiply(bands[0], bands[1]), bands[2])


def components(mask, width, height):
    """8-connected components of the set cells of mask (a sequence, row after row), as lists
    of (x, y)."""
    cells = {m.start() for m in re.finditer(rb"[^\x00]", bytes(mask))}
    found = []
    while cells:
        stack = [cells.pop()]
        blob = []
        while stack:
            i = stack.pop()
            x, y = i % width, i // width
            blob.append((x, y))
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    nx, ny = x + dx, y + dy
                    j = ny * width + nx
                    if 0 <= nx < width and 0 <= ny < height and j in cells:
                        cells.remove(j)
                        stack.append(j)
        found.append(blob)
    return found


class Dots:
    """The pink dots inside the window at box (left, top, width, height) of a shot (blobs of
    8-connected pixels: dots that touch make one), and the canvas: the window's commonest colour
    (the palette's base, whatever the style), which covers all but a thin frame and strip."""

    def __init__(self, shot, box):
        left, top, width, height = box
        if left < 0 or top < 0 or left + width > shot.width or top + height > shot.height:
            raise AssertionError(f"the window {width} x {height} at {left},{top} is not all on the screen")
        window = shot.crop((left, top, left + width, top + height))
        blobs = components(exactly(window, PINK).tobytes(), width, height)
        base = max(window.getcolors(width * height))[1]
        # left, top, right, bottom (exclusive), in the window's coordinates
        self.canvas = exactly(window, base).getbbox()
        self.count = len(blobs)
        # the largest blob's width or height, in pixels
        self.widest = max((max(max(p[axis] for p in blob) - min(p[axis] for p in blob) + 1 for axis in (0, 1))
                           for blob in blobs), default=0)
        pixels = [p for blob in blobs for p in blob]
        c = self.canvas
        self.outside = sum(1 for x, y in pixels if not (c and c[0] <= x < c[2] and c[1] <= y < c[3]))
        self.centre = (sum(p[0] for p in pixels) / len(pixels), sum(p[1] for p in pixels) / len(pixels)) \
            if pixels else None

    def shift(self, other):
        """How far the centre of the pink pixels moved from other to this, in pixels."""
        if self.centre is None or other.centre is None:
            raise AssertionError("a shot without dots")
        return math.dist(self.centre, other.centre)


def canvas_of(shot, at):
    """The 780 x 580 canvas whose top-left lies at `at` on the shot, as RGB bytes."""
    x, y = at
    return shot.crop((x, y, x + CANVAS[0], y + CANVAS[1])).tobytes()


class Simulator:
    """jellybox-sim's pictures of the straight view."""

    def __init__(self, program, tmp):
        self.program = program
        self.tmp = tmp

    def picture(self, tick):
        path = os.path.join(self.tmp, "tick.png")
        subprocess.run([self.program, "--ticks", str(tick), "--png", path, "--quiet"],
                       check=True, stdout=subprocess.DEVNULL)
        with Image.open(path) as png:
            return png.convert("RGB").tobytes()

    def tick_of(self, canvas, ticks):
        """The first of ticks whose picture canvas is, pixel for pixel; None if none is."""
        return next((n for n in ticks if n >= 0 and self.picture(n) == canvas), None)

    def tick_within(self, canvas, last):
        """The last tick up to last whose picture canvas is, from one run through every tick;
        None if none is. Slower than tick_of for a few ticks, faster for hundreds."""
        if last < 1:
            return None
        found = None
        with tempfile.TemporaryDirectory(dir=self.tmp) as tmp:
            video = os.path.join(tmp, "ticks.webp")
            subprocess.run([self.program, "--ticks", str(last), "--frame-every", "1", "--video", video, "--quiet"],
                           check=True, stdout=subprocess.DEVNULL)
            with Image.open(video) as frames:
                for frame in range(frames.n_frames):
                    frames.seek(frame)
                    if frames.convert("RGB").tobytes() == canvas:
                        found = frame + 1
        return found
