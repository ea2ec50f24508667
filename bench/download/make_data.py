#!/usr/bin/env python3
"""Writes the result set of one FDS run, CHID "model", shaped like a real
one, and its tar archive as the service would send it (the files at the
top, named after the CHID): a few large slice files, many middling restart
and Plot3D files, many small text files (bound files of the slices and
boundary files, the run's CSV series), and the run's input, Smokeview file,
run log and heat release. About <MiB> MiB in all (default 1024).
Usage: make_data.py <folder> [MiB]. Does nothing when the archive exists."""
import os
import random
import sys
import tarfile

CHID = "model"
folder = sys.argv[1]
mib = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
archive = os.path.join(folder, f"{CHID}.tar")
if os.path.exists(archive):
    sys.exit(0)
tree = os.path.join(folder, CHID)
rng = random.Random(7)
target = mib * 1024 * 1024
plan = []
# Big binary outputs: slice files of 4 meshes, 3 quantities each (tens of MiB).
for mesh in range(1, 5):
    for quantity in range(1, 4):
        plan.append((f"{CHID}_{mesh:02d}_{quantity:02d}.sf", rng.randint(30, 60) * 1024 * 1024))
# Middling files: the restart and Plot3D files of 200 meshes (hundreds of KiB
# to a few MiB).
for mesh in range(1, 201):
    for kind in ("restart", "q"):
        plan.append((f"{CHID}_{mesh:04d}.{kind}", int(rng.lognormvariate(13.0, 1.0))))
# Small text files: bound files of the slices and boundary files, the devices'
# and controls' CSV series (a few KiB).
for i in range(2000):
    mesh, what = divmod(i, 4)
    name = (f"{CHID}_{mesh + 1:04d}_{what + 1:02d}.sf.bnd", f"{CHID}_{mesh + 1:04d}_{what + 1:02d}.bf.bnd",
            f"{CHID}_{mesh + 1:04d}_devc.csv", f"{CHID}_{mesh + 1:04d}_ctrl.csv")[what]
    plan.append((name, int(rng.lognormvariate(8.5, 1.2))))
# The run's own files.
for name in (f"{CHID}.fds", f"{CHID}.smv", f"{CHID}.out", f"{CHID}_hrr.csv", f"{CHID}_steps.csv",
             f"{CHID}_cpu.csv", f"{CHID}.end"):
    plan.append((name, int(rng.lognormvariate(10.0, 1.0))))
total = sum(size for _, size in plan)
scale = target / total
os.makedirs(tree, exist_ok=True)
block = os.urandom(8 * 1024 * 1024)
for path, size in plan:
    size = max(1, int(size * scale))
    with open(os.path.join(tree, path), "wb") as out:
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
    for path, _ in plan:
        tar.add(os.path.join(tree, path), arcname=path)
os.rename(archive + ".tmp", archive)
