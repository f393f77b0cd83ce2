/**
 * @fileoverview The names the page and the program's script (zarnip.js) share, which the
 * compressor must keep as they are: Module.zarnip, the hand-over the page sets up, and the
 * members of it and of its input chunks that the program's JavaScript functions (EM_JS in
 * src/console/web_platform.cpp) use. A new member there is a new line here.
 * @externs
 */

/** The hand-over between the page and the program. */
Module.zarnip;

/** @const */
var ZarnipHandOver = {};
ZarnipHandOver.present;
ZarnipHandOver.announce;
ZarnipHandOver.offer;
ZarnipHandOver.input;
ZarnipHandOver.wake;

/** @const */
var ZarnipInputChunk = {};
ZarnipInputChunk.bytes;
ZarnipInputChunk.time;
