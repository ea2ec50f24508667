// Writes an FDS input with the given number of meshes (varied sizes) to a file.
import { writeFileSync } from 'node:fs';

const [path, countText] = process.argv.slice(2);
const count = Number(countText);
const lines = [
  "&HEAD CHID='bench', TITLE='Analyser benchmark input' /",
  '&TIME T_END=300. /',
  "&REAC FUEL='PROPANE' /",
];
for (let k = 0; k < count; k += 1) {
  const i = 8 + (k % 13) * 2;
  const j = 10 + (k % 7) * 3;
  const kk = 12 + (k % 5) * 4;
  lines.push(`&MESH ID='M${k}', IJK=${i},${j},${kk}, XB=${k}.0,${k + 1}.0,0.0,1.0,0.0,2.0 /`);
}
lines.push("&OBST XB=0,1,0,1,0,0.2, SURF_ID='INERT' /", '&TAIL /');
writeFileSync(path, lines.join('\n') + '\n');
