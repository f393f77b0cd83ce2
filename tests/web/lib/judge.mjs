// The question judge (judge.py), one JSON line in and one out.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

import { here } from './paths.mjs';

export function startJudge() {
  // Debian's python3, which has the terminal tests' pyte.
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const judge = spawn(python, [path.join(here, 'judge.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: judge.stdout });
  const waiting = [];
  let ended = null;
  lines.on('line', (line) => waiting.shift().resolve(JSON.parse(line)));
  judge.on('exit', (code) => {
    ended = new Error(`the question judge ended (${code})`);
    while (waiting.length) waiting.shift().reject(ended);
  });
  return {
    ask: (rows) => new Promise((resolve, reject) => {
      if (ended) return reject(ended);
      waiting.push({ resolve, reject });
      judge.stdin.write(JSON.stringify({ rows }) + '\n');
    }),
    stop: () => judge.stdin.end(),
  };
}
