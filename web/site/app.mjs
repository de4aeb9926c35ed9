// The page: the controls made from the sound's own parameter table, the settings kept in the
// page's address, the audio graph (a source, the sound's worklet, the speakers), recording, and
// files rendered offline through the same module.

import { Halvorine } from './halvorine.mjs';
import { readWav, writeWav } from './wav.mjs';

const $ = (id) => document.getElementById(id);
const status = $('status'), message = $('message');
const renderTail = 8;       // seconds of silence rendered after a dropped file
const fileBlock = 512;      // the renderer's block

function say(text) {
  message.textContent = text;
  message.hidden = !text;
}

let wasmBytes, sound, parameters, values;
let context = null, node = null, source = null, stream = null;
let recorded = null;

// The settings in the address: #id=value&… for every parameter away from its default.
function valuesFromAddress() {
  const given = new URLSearchParams(location.hash.slice(1));
  return parameters.map((p) => {
    const text = given.get(p.id);
    const value = text === null ? NaN : Number(text);
    sound.set(p.index, Number.isFinite(value) ? value : p.defaultValue);
    return sound.get(p.index);
  });
}

function keepInAddress() {
  const changed = parameters.filter((p) => values[p.index] !== p.defaultValue)
                            .map((p) => `${p.id}=${Number(values[p.index].toFixed(1))}`);
  history.replaceState(null, '', changed.length ? `#${changed.join('&')}` : location.pathname + location.search);
}

function setValue(index, value) {
  sound.set(index, value);
  values[index] = sound.get(index);
  showValue(index);
  node?.port.postMessage({ set: [[index, values[index]]] });
}

function showValue(index) {
  for (const control of document.querySelectorAll(`[data-parameter="${parameters[index].id}"]`)) {
    control.value = String(values[index]);
    const text = sound.valueText(index, values[index]);
    if (control.tagName === 'INPUT') {
      control.setAttribute('aria-valuetext', text);
      control.nextElementSibling.textContent = text;
    }
  }
}

function buildControls() {
  for (const control of document.querySelectorAll('[data-parameter]')) {
    const p = parameters.find((q) => q.id === control.dataset.parameter);
    if (control.tagName === 'SELECT') {
      p.entries.forEach((entry, i) => control.add(new Option(entry, String(i))));
    } else {
      control.min = String(p.minimum);
      control.max = String(p.maximum);
      // The table's step is single precision (0.1 is 0.10000000149…): as it stands, the grid
      // from the minimum would miss the maximum and the default. The step as its decimal.
      control.step = String(Number(p.step.toPrecision(7)));
    }
    control.setAttribute('aria-label', p.name);
    control.addEventListener('input', () => { setValue(p.index, Number(control.value)); keepInAddress(); });
    showValue(p.index);
  }

  const presets = $('preset');
  sound.presets.forEach((preset, i) => presets.add(new Option(preset.name, String(i))));
  presets.addEventListener('change', () => {
    if (presets.value === '')
      return;
    sound.presets[Number(presets.value)].values.forEach((value, index) => setValue(index, value));
    keepInAddress();
  });
}

function showPeaks(peaks) {
  for (const meter of document.querySelectorAll('.meter')) {
    const which = meter.dataset.peak === 'output' ? 6 : Number(meter.dataset.peak);
    const dB = peaks[which] > 0 ? Math.max(-60, Math.min(0, 20 * Math.log10(peaks[which]))) : -60;
    meter.firstElementChild.style.height = `${((dB + 60) / 60) * 100}%`;
    meter.setAttribute('aria-valuenow', dB.toFixed(0));
  }
}

// The sound's worklet in a context (live or offline): the module's bytes, the parameters' values
// and the seed it starts from. Exported, so that an offline render (the browser tests') goes
// through the page's own node.
export async function soundNode(audioContext, moduleBytes, startValues, seed) {
  await audioContext.audioWorklet.addModule('worklet.mjs');
  return new AudioWorkletNode(audioContext, 'halvorine', {
    numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
    processorOptions: { module: moduleBytes.slice(0), values: startValues.slice(), seed },
  });
}

// The audio graph, made once the page is asked to sound: the worklet at the context's own rate.
// Made once: a second caller while it is being made waits for the same.
let graph = null;
function ensureGraph() {
  graph ??= makeGraph();
  return graph;
}

async function makeGraph() {
  context = new AudioContext({ latencyHint: 'interactive' });
  node = await soundNode(context, wasmBytes, values, Math.floor(Math.random() * 2 ** 31));
  node.port.onmessage = ({ data }) => {
    if (data.peaks)
      showPeaks(data.peaks);
    if (data.played && recorded !== null)
      recorded.push(data.played);
  };
  node.connect(context.destination);
  status.textContent = `SYS // ONLINE at ${context.sampleRate} Hz`;
  $('stop').disabled = false;
  $('record').disabled = false;
}

function stopSource() {
  source?.disconnect();
  source = null;
  stream?.getTracks().forEach((track) => track.stop());
  stream = null;
}

async function play(makeSource) {
  await ensureGraph();
  await context.resume();
  stopSource();
  source = await makeSource();
  source.connect(node);
}

async function startMicrophone() {
  say('');
  try {
    await play(async () => {
      stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      });
      return context.createMediaStreamSource(stream);
    });
  } catch (error) {
    const refused = error.name === 'NotAllowedError' || error.name === 'SecurityError';
    say(refused ? 'The microphone was refused, so the texture cannot hear you. The demo voice still plays: press "Play the demo voice".'
                : error.name === 'NotFoundError' ? 'No microphone was found. The demo voice still plays: press "Play the demo voice".'
                : `The microphone could not be opened (${error.message}). The demo voice still plays.`);
  }
}

async function playDemo() {
  say('');
  const bytes = await (await fetch('Singer1.wav')).arrayBuffer();
  await play(async () => {
    const buffer = await context.decodeAudioData(bytes);
    const demo = new AudioBufferSourceNode(context, { buffer, loop: true });
    demo.start();
    return demo;
  });
}

async function stop() {
  stopSource();
  if (recorded !== null)
    toggleRecording();
  await context?.suspend();
  status.textContent = 'SYS // STANDBY';
}

function download(link, rate, left, right) {
  if (link.href)
    URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([writeWav(rate, left, right)], { type: 'audio/wav' }));
  link.hidden = false;
}

function toggleRecording() {
  const button = $('record');
  if (recorded === null) {
    recorded = [];
    node.port.postMessage({ recording: true });
    button.textContent = 'Stop recording';
    button.setAttribute('aria-pressed', 'true');
    return;
  }
  node.port.postMessage({ recording: false });
  const frames = recorded.reduce((n, [l]) => n + l.length, 0);
  const left = new Float32Array(frames), right = new Float32Array(frames);
  let at = 0;
  for (const [l, r] of recorded) {
    left.set(l, at);
    right.set(r, at);
    at += l.length;
  }
  recorded = null;
  download($('download'), context.sampleRate, left, right);
  button.textContent = 'Record';
  button.setAttribute('aria-pressed', 'false');
}

// A file of the listener's: heard through the texture at once, and rendered offline through a
// module of its own as the renderer renders it (its own rate where it is a WAV, the settings as
// they stand, the renderer's blocks, a tail of silence), for download.
async function takeFile(file) {
  say('');
  const bytes = new Uint8Array(await file.arrayBuffer());
  let audio;
  try {
    audio = readWav(bytes);
  } catch {
    try {
      const decoded = await new OfflineAudioContext(2, 1, 48000).decodeAudioData(bytes.buffer.slice(0));
      audio = { sampleRate: decoded.sampleRate, channels: decoded.numberOfChannels, left: decoded.getChannelData(0),
                right: decoded.getChannelData(decoded.numberOfChannels - 1) };
    } catch {
      return say(`"${file.name}" is not audio this browser can read.`);
    }
  }

  // Heard as soon as the browser lets the page sound (it may wait for a click: the render does not).
  play(async () => {
    const buffer = new AudioBuffer({ numberOfChannels: 2, length: audio.left.length, sampleRate: audio.sampleRate });
    buffer.copyToChannel(audio.left, 0);
    buffer.copyToChannel(audio.right, 1);
    const heard = new AudioBufferSourceNode(context, { buffer });
    heard.start();
    return heard;
  }).catch((error) => say(`"${file.name}" cannot be heard here (${error.message}); its render follows.`));

  say(`Rendering "${file.name}" through the texture…`);
  const rendered = await new Promise((done) => {
    const worker = new Worker('render-worker.mjs', { type: 'module' });
    worker.onmessage = ({ data }) => { worker.terminate(); done(data); };
    worker.onerror = (event) => { worker.terminate(); done({ error: event.message ?? 'the renderer stopped' }); };
    worker.postMessage({ module: wasmBytes.slice(0), values: values.slice(), seed: 1, sampleRate: audio.sampleRate,
                         left: audio.left, right: audio.right, tail: renderTail, block: fileBlock });
  });
  if (rendered.error)
    return say(`"${file.name}" could not be rendered: ${rendered.error}`);
  say('');
  const { left, right } = rendered;
  const link = $('rendered');
  link.download = `${file.name.replace(/\.[^.]*$/, '')}-halvorine.wav`;
  download(link, audio.sampleRate, left, right);
}

// The module for this browser: the one built for 128-bit SIMD where the engine validates a
// function that uses it (i32.const 0, i32x4.splat), else the one for every engine.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0, 65, 0, 253, 17, 11]);
const moduleFile = () => WebAssembly.validate(simdProbe) ? 'halvorine-simd128.wasm' : 'halvorine.wasm';

async function start() {
  if (typeof WebAssembly !== 'object' || typeof AudioWorkletNode !== 'function') {
    status.textContent = 'SYS // OFFLINE';
    return say('This browser cannot run the sound: it needs WebAssembly and the Web Audio API\'s AudioWorklet. A current Chrome, Firefox, Safari or Edge has both.');
  }
  const file = moduleFile();
  document.documentElement.dataset.module = file;   // which one runs, for whoever asks
  wasmBytes = await (await fetch(file)).arrayBuffer();
  sound = await Halvorine.load(wasmBytes);
  parameters = sound.parameters;
  values = valuesFromAddress();
  buildControls();

  $('microphone').onclick = startMicrophone;
  $('demo').onclick = playDemo;
  $('stop').onclick = stop;
  $('record').onclick = toggleRecording;
  $('share').onclick = async () => {
    keepInAddress();
    try { await navigator.clipboard.writeText(location.href); say('A link to this sound is copied.'); }
    catch { say(`A link to this sound: ${location.href}`); }
  };
  for (const id of ['microphone', 'demo'])
    $(id).disabled = false;
  if (!navigator.mediaDevices?.getUserMedia)
    $('microphone').disabled = true;

  const drop = $('drop'), picker = $('file');
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => { e.preventDefault(); drop.classList.remove('over'); if (e.dataTransfer.files[0]) takeFile(e.dataTransfer.files[0]); });
  drop.addEventListener('click', () => picker.click());
  drop.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); picker.click(); } });
  picker.addEventListener('change', () => { if (picker.files[0]) takeFile(picker.files[0]); });
  status.textContent = 'SYS // READY';
}

start().catch((error) => { status.textContent = 'SYS // FAULT'; say(`The sound could not start: ${error.message}`); });
