// Writes ustar archives: the run snapshots are real tar files.

const BLOCK = 512;

function field(header, offset, length, text) {
  header.write(text, offset, Math.min(length, Buffer.byteLength(text)), 'utf8');
}

function octal(header, offset, length, value) {
  field(header, offset, length, value.toString(8).padStart(length - 1, '0') + '\0');
}

function splitName(path) {
  if (Buffer.byteLength(path) <= 100) return { name: path, prefix: '' };
  const cut = path.lastIndexOf('/', 155);
  if (cut <= 0 || Buffer.byteLength(path.slice(cut + 1)) > 100) {
    throw new Error(`tar: path too long: ${path}`);
  }
  return { name: path.slice(cut + 1), prefix: path.slice(0, cut) };
}

function header(path, size, mtime, type) {
  const block = Buffer.alloc(BLOCK);
  const { name, prefix } = splitName(path);
  field(block, 0, 100, name);
  octal(block, 100, 8, type === '5' ? 0o755 : 0o644);
  octal(block, 108, 8, 1000);
  octal(block, 116, 8, 1000);
  octal(block, 124, 12, size);
  octal(block, 136, 12, Math.floor(mtime / 1000));
  block.fill(' ', 148, 156);
  field(block, 156, 1, type);
  field(block, 257, 6, 'ustar\0');
  field(block, 263, 2, '00');
  field(block, 265, 32, 'vaskor');
  field(block, 297, 32, 'vaskor');
  field(block, 345, 155, prefix);
  let sum = 0;
  for (const byte of block) sum += byte;
  field(block, 148, 8, sum.toString(8).padStart(6, '0') + '\0 ');
  return block;
}

// entries: [{path, data: Buffer|string}] or {path, directory: true}.
export function tarArchive(entries, mtime = Date.now()) {
  const parts = [];
  for (const entry of entries) {
    if (entry.directory) {
      parts.push(header(entry.path.endsWith('/') ? entry.path : `${entry.path}/`, 0, mtime, '5'));
      continue;
    }
    const data = Buffer.isBuffer(entry.data) ? entry.data : Buffer.from(entry.data, 'utf8');
    parts.push(header(entry.path, data.length, mtime, '0'), data);
    const padding = (BLOCK - (data.length % BLOCK)) % BLOCK;
    if (padding) parts.push(Buffer.alloc(padding));
  }
  parts.push(Buffer.alloc(BLOCK * 2));
  return Buffer.concat(parts);
}
