// Runs the fidelity sweep built for WebAssembly (under this node) and built natively, and
// compares their digests block by block. For the first block that differs it prints the first
// result that differs, from both builds.
//   node compare_sweeps.mjs --web SWEEP.js --native SWEEP
import { execFileSync } from 'node:child_process';
import { parseArgs } from 'node:util';

const { values } = parseArgs({ options: { web: { type: 'string' }, native: { type: 'string' } } });
if (!values.web || !values.native) {
  console.error('usage: node compare_sweeps.mjs --web SWEEP.js --native SWEEP');
  process.exit(2);
}

const run = {
  web: (args) => execFileSync(process.execPath, ['--no-experimental-fetch', values.web, ...args],
    { encoding: 'utf8', maxBuffer: 1 << 28 }),
  native: (args) => execFileSync(values.native, args, { encoding: 'utf8', maxBuffer: 1 << 28 }),
};
const lines = (text) => text.split('\n').filter((line) => line !== '');

const web = lines(run.web([]));
const native = lines(run.native([]));
let same = 0;
let differ = 0;
let first = null;
for (let i = 0; i < Math.max(web.length, native.length); ++i) {
  if (web[i] === native[i]) {
    ++same;
  } else {
    ++differ;
    first ??= { web: web[i], native: native[i] };
  }
}
const sweeps = new Set(native.map((line) => line.split(' ')[0]));
console.log(`${native.length} blocks in ${sweeps.size} sweeps: ${[...sweeps].join(', ')}`);
if (first) {
  console.log(`first differing block: web "${first.web}", native "${first.native}"`);
  const [sweep, block] = (first.native ?? first.web).split(' ');
  const webResults = lines(run.web([sweep, block]));
  const nativeResults = lines(run.native([sweep, block]));
  const at = nativeResults.findIndex((line, i) => line !== webResults[i]);
  console.log(`  web:    ${webResults[at]}`);
  console.log(`  native: ${nativeResults[at]}`);
}
console.log(`${same} passed, ${differ} failed`);
process.exit(differ === 0 && native.length > 0 ? 0 : 1);
