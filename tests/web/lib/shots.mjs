// A screenshot of each step, numbered in the order taken, in one folder.
import fs from 'node:fs';
import path from 'node:path';

let folder = null;
let number = 0;
export const shotList = [];

// Empties the folder the screenshots go to.
export function startShots(dir) {
  folder = dir;
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
}

export async function shot(tab, name) {
  const file = `${String(++number).padStart(2, '0')}-${name}.png`;
  await tab.screenshot(path.join(folder, file));
  shotList.push(file);
}
