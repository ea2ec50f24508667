#!/usr/bin/env python3
"""Writes a ~1 GiB snapshot tree shaped like simulation results (a few large
slice and boundary files, many middling ones, many small text files) and its
tar archive. Usage: make_data.py <folder>. Does nothing when it exists."""
import os
import random
import sys
import tarfile

folder = sys.argv[1]
archive = os.path.join(folder, "snapshot.tar")
if os.path.exists(archive):
    sys.exit(0)
tree = os.path.join(folder, "tree")
rng = random.Random(7)
target = 1024 * 1024 * 1024
plan = []
# Big binary outputs: slices, boundary files, 3D smoke (tens of MiB).
for i in range(12):
    plan.append((f"model/slices/model_{i:02d}.sf", rng.randint(30, 60) * 1024 * 1024))
# Middling files: particles, restart and plot3d files (hundreds of KiB to a few MiB).
for i in range(400):
    plan.append((f"model/restart/mesh_{i:04d}.restart", int(rng.lognormvariate(13.0, 1.0))))
# Small text files: csv, logs, inputs (a few KiB).
for i in range(2000):
    sub = ("csv", "log", "inputs")[i % 3]
    plan.append((f"model/{sub}/file_{i:05d}.txt", int(rng.lognormvariate(8.5, 1.2))))
total = sum(size for _, size in plan)
scale = target / total
os.makedirs(tree, exist_ok=True)
block = os.urandom(8 * 1024 * 1024)
for path, size in plan:
    size = max(1, int(size * scale))
    full = os.path.join(tree, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as out:
        left = size
        offset = rng.randrange(len(block))
        while left > 0:
            piece = block[offset:offset + left]
            if not piece:
                offset = 0
                continue
            out.write(piece)
            left -= len(piece)
            offset = 0
with tarfile.open(archive + ".tmp", "w", format=tarfile.PAX_FORMAT) as tar:
    tar.add(os.path.join(tree, "model"), arcname="model")
os.rename(archive + ".tmp", archive)
