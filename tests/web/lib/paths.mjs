// Where the test finds the site and the build, and where it leaves what it wrote.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const here = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const root = path.resolve(here, '..', '..');
// The build to play (ZARNIP_WEB_BUILD, default build-web/): its site, and where its screenshots,
// figures and browser profile go.
export const buildWeb = path.resolve(root, process.env.ZARNIP_WEB_BUILD || 'build-web');
// The test's packages, as the web build installed them (npm ci in build-web/test-node/).
export const testPackages = path.join(root, 'build-web', 'test-node');
export const site = path.join(buildWeb, 'site');
// The trailer the site ships (the native build's).
export const trailer = process.env.ZARNIP_TRAILER || path.join(root, 'build', 'trailer.bin');
// The terminal edition of the same build, for the steps that compare the two: the packed
// program as built (build/pristine/zarnip), never build/zarnip, which keeps what playing stored.
export const nativeProgram = process.env.ZARNIP_NATIVE || path.join(path.dirname(trailer), 'pristine', 'zarnip');
