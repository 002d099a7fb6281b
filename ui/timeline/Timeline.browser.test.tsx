import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { commands, page } from 'vitest/browser';
import { setLanguage } from '../i18n/language';
import { createAudioEngine, type AudioEngine } from './audioEngine';
import type { AudioTrack, InOut, Marker, VideoCut, VideoProject } from '../model/timelineRecords';
import { sineWav } from '../testing/testSounds';
import '../style/theme.css';
import { Timeline } from './Timeline';
import { createTimelineStore, type TimelineStore } from './timelineStore';

const settle = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));
async function waitFor(check: () => boolean, what: string, ms = 10_000) {
  const end = performance.now() + ms;
  while (!check()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await settle(20);
  }
}

// A picture of one colour as a data URL, so the monitor has something to show.
function swatch(colour: string): string {
  const canvas = document.createElement('canvas');
  canvas.width = 32;
  canvas.height = 18;
  const ctx = canvas.getContext('2d')!;
  ctx.fillStyle = colour;
  ctx.fillRect(0, 0, 32, 18);
  return canvas.toDataURL('image/png');
}

const cut = (n: number, durationSec: number, colour: string): VideoCut => ({
  id: `cut${n}`,
  cutNo: n,
  status: n === 1 ? 'OK' : 'WIP',
  durationSec,
  layers: [{ id: `cut${n}-picture`, name: 'Picture', visible: true, opacity: 100, data: swatch(colour) }],
});

/** A host for the timeline whose store changes a plain project record, as the editor root's does. */
function harness(audio: AudioEngine) {
  let project: VideoProject = {
    name: 'Film',
    aspectRatio: '16:9',
    canvasWidth: 1920,
    canvasHeight: 1080,
    fps: 24,
    showSound: false,
    createdAt: '2025-01-01T00:00:00.000Z',
    cuts: [cut(1, 2, '#ff0000'), cut(2, 1.5, '#00ff00'), cut(3, 3, '#0000ff')],
    creatorName: 'Mina',
  };
  const published: AudioTrack[][] = [];
  const calls: unknown[][] = [];
  const build = (): TimelineStore =>
    createTimelineStore(project, {
      currentCutId: null,
      selectCut: (id) => void calls.push(['select', id]),
      moveCut: (from, to) => void calls.push(['move', from, to]),
      setCutDurationSec: (id, sec) => void calls.push(['length', id, sec]),
      splitCutAt: (id, at) => void calls.push(['split', id, at]),
      setAudioTracks: (tracks) => void published.push(tracks),
      setInOut: (range: InOut | null | undefined) => update({ inOut: range ?? undefined }),
      setMarkers: (updater: (m: Marker[]) => Marker[]) => update({ markers: updater(project.markers ?? []) }),
    });
  let rerender: (store: TimelineStore) => void = () => undefined;
  const update = (patch: Partial<VideoProject>) => {
    project = { ...project, ...patch };
    rerender(build());
  };
  // A box of fixed height, as the editor's body gives the view.
  const box = document.createElement('div');
  box.style.cssText = 'height: 720px; display: flex; flex-direction: column;';
  document.body.appendChild(box);
  const view = render(<Timeline store={build()} audio={audio} />, { container: box });
  rerender = (store) => view.rerender(<Timeline store={store} audio={audio} />);
  return { project: () => project, published, calls };
}

function press(key: string, code: string, mods: Partial<KeyboardEventInit> = {}) {
  act(() => {
    window.dispatchEvent(
      new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true, ...mods }),
    );
  });
}

const q = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel)!;

beforeEach(async () => {
  await setLanguage('en', false);
  localStorage.clear();
  document.body.style.margin = '0';
  document.body.style.height = '720px';
  await page.viewport(1280, 720);
});
afterEach(() => cleanup());

describe('the timeline view', () => {
  test('the monitor shows the cut under the playhead, and the HUD its time and number', async () => {
    const audio = createAudioEngine();
    harness(audio);
    await waitFor(() => audio.getState().durationSec === 10, 'the fallback length');
    expect(q('[data-role="timecode-total"]').textContent).toBe(' / 0:10:00');
    const shown = () => q('.tl-monitor-frame').getAttribute('data-cut-id');
    expect(shown()).toBe('cut1');
    act(() => audio.seek(2.5));
    expect(shown()).toBe('cut2');
    expect(q('.tl-hud').textContent).toContain('TC/Fm: 00:00:02:12/000060');
    expect(q('.tl-hud').textContent).toContain('Film \u2502 CUT002');
    act(() => audio.seek(8));
    expect(shown()).toBe('cut3'); // past the last cut: the last cut
    act(() => audio.seek(3.5));
    expect(shown()).toBe('cut3');
  });

  test('keys set In and Out on frames, add markers, step frames and play; a focused gain field keeps its keys', async () => {
    const audio = createAudioEngine();
    const host = harness(audio);
    await waitFor(() => audio.getState().durationSec === 10, 'the fallback length');
    act(() => audio.seek(1.01));
    press('b', 'KeyB');
    press('ArrowRight', 'ArrowRight', { shiftKey: true });
    expect(audio.playhead.get()).toBeCloseTo(1.01 + 5 / 24, 9);
    act(() => audio.seek(3));
    press('n', 'KeyN');
    press('m', 'KeyM');
    expect(host.project().inOut).toEqual({ inSec: 1, outSec: 3 });
    expect(host.project().markers).toEqual([{ id: expect.any(String), timeSec: 3 }]);
    await waitFor(() => document.querySelector('[data-role="inout-bar"]') !== null, 'the In/Out bar');
    act(() => audio.seek(0));
    press('n', 'KeyN');
    expect(host.project().inOut).toEqual({ inSec: 1, outSec: 3 });
    press('ArrowLeft', 'ArrowLeft');
    expect(audio.playhead.get()).toBe(0);
    press('End', 'End');
    expect(audio.playhead.get()).toBe(10);
    press('Home', 'Home');
    press(' ', 'Space');
    expect(audio.getState().isPlaying).toBe(true);
    press(' ', 'Space');
    expect(audio.getState().isPlaying).toBe(false);
    // A modal dialog over the view keeps its keys.
    const dialog = document.body.appendChild(
      Object.assign(document.createElement('div'), { role: 'dialog' }),
    );
    dialog.setAttribute('aria-modal', 'true');
    press(' ', 'Space');
    expect(audio.getState().isPlaying).toBe(false);
    dialog.remove();

    await audio.addBytes('t', 'Tone.wav', sineWav({ seconds: 1, rate: 8000 }));
    await waitFor(() => document.querySelector('[data-role="gain-input"]') !== null, 'the lane head');
    const gain = q<HTMLInputElement>('[data-role="gain-input"]');
    act(() => gain.focus());
    gain.dispatchEvent(
      new KeyboardEvent('keydown', { key: ' ', code: 'Space', bubbles: true, cancelable: true }),
    );
    expect(audio.getState().isPlaying).toBe(false);
  });

  test('a fader key and the gain field set the engine and publish the tracks', async () => {
    const audio = createAudioEngine();
    const host = harness(audio);
    await audio.addBytes('t', 'Tone.wav', sineWav({ seconds: 1, rate: 8000 }));
    await waitFor(
      () => document.querySelector('.tl-fader-rail[role="slider"]:not([aria-disabled])') !== null,
      'the fader',
    );
    const rail = q('.tl-fader-rail:not([aria-disabled])');
    act(() => rail.focus());
    act(() => {
      rail.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'ArrowUp', shiftKey: true, bubbles: true, cancelable: true }),
      );
    });
    expect(audio.getTracks()[0].gainDb).toBe(1);
    expect(host.published.at(-1)).toEqual([
      { id: 't', fileName: 'Tone.wav', durationSec: 1, muted: false, gainDb: 1 },
    ]);
    await waitFor(
      () => q('[data-role="gain-input"]').getAttribute('value') === '+1.00dB',
      'the field to follow',
    );
    act(() => q('[data-role="mute"]').click());
    expect(audio.getTracks()[0].muted).toBe(true);
    expect(host.published.at(-1)![0].muted).toBe(true);
  });

  test('an hour of sound draws its waveform into a canvas no wider than the visible window', async () => {
    const rate = 8000;
    const long = new AudioBuffer({ length: rate * 3600, sampleRate: rate, numberOfChannels: 1 });
    const data = long.getChannelData(0);
    for (let i = rate * 10; i < rate * 20; i += 1) data[i] = i % 2 ? 0.8 : -0.8;
    const audio = createAudioEngine({ decode: async () => long });
    harness(audio);
    await audio.addBytes('h', 'hour.wav', Uint8Array.of(1));
    await waitFor(() => document.querySelector('[data-role="audio-lane"] canvas') !== null, 'the lane');
    const area = q('[data-role="time-area"]');
    const canvas = q<HTMLCanvasElement>('[data-role="audio-lane"] canvas');
    expect(q('.tl-content').getBoundingClientRect().width).toBe(30000); // the widest axis zooming gives
    expect(canvas.getBoundingClientRect().width).toBeLessThanOrEqual(area.clientWidth + 1);
    // The loud stretch, 10 s to 20 s, lies at about 83 to 167 px: lit there, dark before it.
    const ratio = canvas.width / canvas.getBoundingClientRect().width;
    const alphaAt = (x: number) =>
      canvas.getContext('2d')!.getImageData(Math.round(x * ratio), Math.round(10 * ratio), 1, 1).data[3];
    await waitFor(() => alphaAt(120) > 0, 'the waveform');
    expect(alphaAt(40)).toBe(0);
    // Scrolled far right, the canvas follows the window.
    act(() => {
      area.scrollLeft = 20000;
      area.dispatchEvent(new Event('scroll'));
    });
    await waitFor(
      () => Math.abs(canvas.getBoundingClientRect().left - area.getBoundingClientRect().left) < 2,
      'the canvas to follow',
    );
  });

  test('pointer gestures on the lanes: move-drag, resize, blade near the playhead, markers', async () => {
    const audio = createAudioEngine();
    const host = harness(audio);
    await waitFor(() => audio.getState().durationSec === 10, 'the fallback length');
    // The monitor takes its height once the view's own is known: 0.72 of 720 px.
    await waitFor(() => q('.tl-monitor-area').style.height === '480px', 'the monitor height');
    const lane = q('[data-role="cut-lane"]').getBoundingClientRect();
    const y = lane.top + lane.height / 2;
    // 80 px/s: cut 1 spans 0-160 px, cut 2 160-280, cut 3 280-520.
    const x = (sec: number) => lane.left + sec * 80;
    await commands.dispatchPointer([
      { type: 'mousePressed', x: x(0.5), y },
      { type: 'mouseMoved', x: x(0.5) + 3, y },
      { type: 'mouseReleased', x: x(0.5) + 3, y },
    ]);
    expect(host.calls).toEqual([['select', 'cut1']]);
    host.calls.length = 0;
    await commands.dispatchPointer([
      { type: 'mousePressed', x: x(0.5), y },
      { type: 'mouseMoved', x: x(2), y },
      { type: 'mouseMoved', x: x(4), y },
      { type: 'mouseReleased', x: x(4), y },
    ]);
    expect(host.calls).toEqual([
      ['select', 'cut1'],
      ['move', 0, 2],
    ]);
    host.calls.length = 0;
    // The resize handle of cut 2 (its last 8 px).
    await commands.dispatchPointer([
      { type: 'mousePressed', x: x(3.5) - 3, y },
      { type: 'mouseMoved', x: x(4), y },
      { type: 'mouseReleased', x: x(4), y },
    ]);
    expect(host.calls).toEqual([['length', 'cut2', 2]]);
    host.calls.length = 0;
    // The blade: 5 px from the playhead cuts at the playhead, 20 px away at the pointer.
    press('c', 'KeyC');
    act(() => audio.seek(1));
    await commands.dispatchPointer([
      { type: 'mousePressed', x: x(1) + 5, y },
      { type: 'mouseReleased', x: x(1) + 5, y },
      { type: 'mousePressed', x: x(1) + 20, y },
      { type: 'mouseReleased', x: x(1) + 20, y },
    ]);
    expect(host.calls).toEqual([
      ['split', 'cut1', 1],
      ['split', 'cut1', 1.25],
    ]);
    press('v', 'KeyV');

    // Markers: a press adds one, a drag moves it and stops at the span, its button removes it.
    const markers = q('[data-role="marker-lane"]').getBoundingClientRect();
    const my = markers.top + markers.height / 2;
    await commands.dispatchPointer([
      { type: 'mousePressed', x: markers.left + 200, y: my },
      { type: 'mouseReleased', x: markers.left + 200, y: my },
    ]);
    expect(host.project().markers).toEqual([{ id: expect.any(String), timeSec: 2.5 }]);
    await waitFor(() => document.querySelector('[data-role="marker"]') !== null, 'the marker');
    const flag = q('[data-role="marker"]').getBoundingClientRect();
    await commands.dispatchPointer([
      { type: 'mousePressed', x: flag.left + 2, y: my },
      { type: 'mouseMoved', x: markers.left + 5000, y: my },
      { type: 'mouseReleased', x: markers.left + 5000, y: my },
    ]);
    expect(host.project().markers![0].timeSec).toBe(10);
  });
});
