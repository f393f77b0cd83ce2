// Where the test finds the site and the build, and where it leaves what it wrote.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const root = path.resolve(here, '..', '..');
// The build to play (ZARNIP_WEB_BUILD, default build-web/): its site, and where its screenshots,
// figures and browser profile go. The test's packages are the web build's, in build-web/.
export const buildWeb = path.resolve(root, process.env.ZARNIP_WEB_BUILD || 'build-web');
export const testNode = path.join(root, 'build-web', 'test-node');
export const site = path.join(buildWeb, 'site');
// The trailer the site ships (the native build's).
export const trailer = process.env.ZARNIP_TRAILER || path.join(root, 'build', 'trailer.bin');
