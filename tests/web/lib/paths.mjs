// Where the test finds the site and the build, and where it leaves what it wrote.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const root = path.resolve(here, '..', '..');
export const buildWeb = path.join(root, 'build-web');
export const site = path.join(buildWeb, 'site');
// The trailer the site ships (the native build's).
export const trailer = process.env.ZARNIP_TRAILER || path.join(root, 'build', 'trailer.bin');
