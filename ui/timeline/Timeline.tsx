// The editor's timeline view: the preview monitor, the transport bar, and the scrolling time
// axis with its lanes, the lane heads on the left and the mixer on the right. Its own state
// (zoom, display mode, tool, monitor toggles) starts from the defaults at every opening;
// only the parts that follow the playhead redraw on every animation frame.

import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { useT } from '../i18n/useT';
import { Icon } from '../style/Icon';
import { matchesShortcut } from '../editor/shortcuts';
import { AudioHead } from './AudioHead';
import { AudioMixer } from './AudioMixer';
import type { AudioEngine } from './audioEngine';
import { isAudioFile, markIn, markOut, toAudioTrackRecord } from './laneEdits';
import { PreviewMonitor, type MonitorView } from './PreviewMonitor';
import type { TimeDisplayMode } from '../model/timelineRecords';
import { formatTimecode, nextTimeDisplayMode, parseTimecode } from './timeFormat';
import {
  CutLane,
  InOutBar,
  MarkerLane,
  Ruler,
  WaveformLane,
  createAxisViewport,
  type AxisProps,
} from './TimelineLanes';
import {
  axisWidth,
  blockAtTime,
  bladeSnapPx,
  clampMonitorHeight,
  cutBlocks,
  cutLaneHeight,
  defaultMonitorRatio,
  followScroll,
  markerLaneHeight,
  monitorHeight,
  monitorZoomStep,
  monitorRatioKey,
  readMonitorRatio,
  readSnap,
  rulerHeight,
  snapStorageKey,
  snapTime,
  stepZoom,
  storeSetting,
  timelineScale,
  timelineSpan,
  type CutBlock,
} from './timelineLayout';
import type { TimelineStore } from './timelineStore';
import { useAudioEngine, usePlayhead } from './useAudioEngine';
import './timeline.css';

/** Properties of `Timeline`. */
export interface TimelineProps {
  store: TimelineStore;
  audio: AudioEngine;
  onCutDoubleClick?(cutId: string): void;
  onDropAudio?(files: File[]): void;
}

type Tool = 'select' | 'blade';
const storage = () => localStorage;

// Whether a key goes to a text field, list, or editable element.
function typingTarget(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== 'string') return false;
  return (
    el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT' || el.isContentEditable
  );
}

// Whether a modal dialog is open over the view: its keys are its own.
function modalOpen(): boolean {
  return document.querySelector('[aria-modal="true"]') !== null;
}

/** The playhead line over the lanes. */
function PlayheadLine({ audio, scale }: { audio: AudioEngine; scale: number }) {
  const sec = usePlayhead(audio);
  return (
    <div className="tl-playhead" data-role="playhead" style={{ transform: `translateX(${sec * scale}px)` }} />
  );
}

/** The blade's guide line: at the pointer, or at the playhead when within 8 px of it. */
function BladeLine({ audio, scale, x }: { audio: AudioEngine; scale: number; x: number | null }) {
  const sec = usePlayhead(audio);
  if (x === null) return null;
  const shown = Math.abs(x - sec * scale) <= bladeSnapPx ? sec * scale : x;
  return <div className="tl-blade-line" style={{ transform: `translateX(${shown}px)` }} />;
}

/** The time-code field and the span after it. */
function TimecodeField({
  audio,
  fps,
  mode,
  span,
  onMode,
}: {
  audio: AudioEngine;
  fps: number;
  mode: TimeDisplayMode;
  span: number;
  onMode(): void;
}) {
  const t = useT();
  const sec = usePlayhead(audio);
  const [typed, setTyped] = useState<string | null>(null);
  const cancelled = useRef(false);
  const apply = () => {
    if (typed !== null && !cancelled.current) {
      const to = parseTimecode(typed, fps, mode);
      if (to !== null) audio.seek(to);
    }
    cancelled.current = false;
    setTyped(null);
  };
  return (
    <span className="tl-tc-wrap">
      <input
        className="tl-tc"
        data-role="timecode"
        title={t('sheet.tl.tcTip')}
        value={typed ?? formatTimecode(sec, fps, mode)}
        onChange={(e) => setTyped(e.target.value)}
        onMouseDown={(e) => {
          if (!(e.ctrlKey || e.metaKey)) return;
          e.preventDefault();
          onMode();
          e.currentTarget.blur();
        }}
        onKeyDown={(e) => {
          if (e.key === 'Enter') e.currentTarget.blur();
          if (e.key === 'Escape') {
            cancelled.current = true;
            e.currentTarget.blur();
          }
        }}
        onBlur={apply}
      />
      <span className="tl-tc-total" data-role="timecode-total">
        {' / '}
        {formatTimecode(span, fps, mode)}
      </span>
    </span>
  );
}

/** The monitor showing the cut under the playhead. */
function MonitorFollower({
  audio,
  blocks,
  store,
  view,
  hudShown,
  large,
}: {
  audio: AudioEngine;
  blocks: readonly CutBlock[];
  store: TimelineStore;
  view: MonitorView;
  hudShown: boolean;
  large?: boolean;
}) {
  const sec = usePlayhead(audio);
  const { project } = store;
  const cut = blockAtTime(blocks, sec)?.cut ?? null;
  return (
    <PreviewMonitor
      cut={cut}
      ratio={`${project.canvasWidth} / ${project.canvasHeight}`}
      view={view}
      large={large}
      hud={{
        show: hudShown,
        projectName: project.name,
        fps: project.fps,
        sec,
        creatorName: project.creatorName,
        machineName: project.machineName,
      }}
    />
  );
}

/** The timeline view. */
export function Timeline({ store, audio, onCutDoubleClick, onDropAudio }: TimelineProps) {
  const t = useT();
  const engine = useAudioEngine(audio);
  const { project } = store;
  const fps = project.fps;

  const [zoom, setZoom] = useState(1);
  const [mode, setMode] = useState<TimeDisplayMode>('tc');
  const [tool, setTool] = useState<Tool>('select');
  const [snapOn, setSnapOn] = useState(() => readSnap(storage));
  const [ratio, setRatio] = useState(() => readMonitorRatio(storage));
  const [viewHeight, setViewHeight] = useState<number | null>(null);
  const [fullscreen, setFullscreen] = useState(false);
  const [monitorZoom, setMonitorZoom] = useState(1);
  const [pan, setPan] = useState({ x: 0, y: 0 });
  const [showSafe, setShowSafe] = useState(false);
  const [showGrid, setShowGrid] = useState(false);
  const [showHud, setShowHud] = useState(true);
  const viewport = useMemo(() => createAxisViewport({ left: 0, width: 1200 }), []);
  const [bladeX, setBladeX] = useState<number | null>(null);
  const [dropping, setDropping] = useState(false);
  const dragDepth = useRef(0);

  const { blocks, total } = useMemo(() => cutBlocks(project.cuts, fps), [project.cuts, fps]);
  const span = timelineSpan(engine.durationSec, total);
  const scale = timelineScale(zoom, span);
  const axis = axisWidth(span, scale);
  const axisProps: AxisProps = { scale, span, axis, viewport };
  const tracks = useMemo(() => audio.getTracks(), [audio, engine.version]);
  const markers = project.markers ?? [];

  useEffect(() => {
    audio.setFallbackDuration(Math.max(total, 10));
  }, [audio, total]);

  const view = useRef<HTMLDivElement>(null);
  const timeArea = useRef<HTMLDivElement>(null);

  // The view's height sets the monitor's.
  useEffect(() => {
    const el = view.current;
    if (!el) return;
    const observer = new ResizeObserver(() => setViewHeight(el.clientHeight));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // The visible window of the axis, for the canvases.
  useEffect(() => {
    const el = timeArea.current;
    if (!el) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      viewport.set({ left: el.scrollLeft, width: el.clientWidth });
    };
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    el.addEventListener('scroll', onScroll, { passive: true });
    const observer = new ResizeObserver(onScroll);
    observer.observe(el);
    return () => {
      el.removeEventListener('scroll', onScroll);
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, []);

  // While playing, the time area follows the playhead. The window is the one last measured:
  // reading the element's scroll box here would force a layout in every frame.
  const scaleNow = useRef(scale);
  scaleNow.current = scale;
  useEffect(
    () =>
      audio.playhead.subscribe(() => {
        const el = timeArea.current;
        if (!el || !audio.getState().isPlaying) return;
        const w = viewport.get();
        const to = followScroll(audio.playhead.get() * scaleNow.current, w.left, w.width);
        if (to !== null && to !== w.left) {
          el.scrollLeft = to;
          viewport.set({ left: to, width: w.width });
        }
      }),
    [audio, viewport],
  );

  // Ctrl+wheel zooms the axis (and never the page); the plain wheel scrolls.
  useEffect(() => {
    const el = timeArea.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      e.preventDefault();
      if (e.deltaY < 0) setZoom((z) => z * 1.25);
      else if (e.deltaY > 0) setZoom((z) => stepZoom(z, 1 / 1.25));
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  const snap = useCallback(
    (sec: number, shift: boolean) => (shift && snapOn ? snapTime(sec, blocks, markers, scale) : sec),
    [snapOn, blocks, markers, scale],
  );

  // The view's keys, read through a ref so the listener is installed once per opening.
  const keyState = useRef({ store, blocks, span, fps });
  keyState.current = { store, blocks, span, fps };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (typingTarget(e.target) || e.defaultPrevented || modalOpen()) return;
      const { store: s, blocks: b, span: sp, fps: f } = keyState.current;
      const at = audio.playhead.get();
      const take = () => e.preventDefault();
      const on = (id: string) => matchesShortcut(e, id);
      if (on('timeline.play')) {
        take();
        audio.togglePlay();
      } else if (on('timeline.marker')) s.addMarker(at);
      else if (on('timeline.select')) setTool('select');
      else if (on('timeline.blade')) setTool('blade');
      else if (on('timeline.zoomIn')) {
        take();
        setZoom((z) => stepZoom(z, 1.5));
      } else if (on('timeline.zoomOut')) {
        take();
        setZoom((z) => stepZoom(z, 1 / 1.5));
      } else if (on('timeline.zoomReset')) setZoom(1);
      else if (on('timeline.markIn')) s.setInOut(markIn(s.project.inOut, at, f));
      else if (on('timeline.markOut')) {
        const range = markOut(s.project.inOut, at, f);
        if (range) s.setInOut(range);
      } else if (on('timeline.clearInOut')) {
        take();
        s.setInOut(null);
      } else if (on('timeline.cutStart')) {
        const block = b.find((x) => x.cut.id === s.currentCutId);
        if (block) audio.seek(block.start);
      } else if (on('timeline.prevFrame') || on('timeline.prev5')) {
        take();
        audio.seek(Math.max(0, at - (on('timeline.prev5') ? 5 : 1) / f));
      } else if (on('timeline.nextFrame') || on('timeline.next5')) {
        take();
        audio.seek(Math.min(sp, at + (on('timeline.next5') ? 5 : 1) / f));
      } else if (on('timeline.start')) {
        take();
        audio.seek(0);
      } else if (on('timeline.end')) {
        take();
        audio.seek(sp);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [audio]);

  // The fullscreen monitor closes with Escape.
  useEffect(() => {
    if (!fullscreen) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setFullscreen(false);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [fullscreen]);

  const monitorView: MonitorView = {
    zoom: monitorZoom,
    pan,
    showSafe,
    showGrid,
    onPanChange: setPan,
    onZoom: (direction) => setMonitorZoom((z) => monitorZoomStep(z, direction)),
  };

  const publishTracks = () => store.setAudioTracks(audio.getTracks().map(toAudioTrackRecord));
  const setGain = (id: string, db: number) => {
    audio.setGainDb(id, db);
    publishTracks();
  };

  const monitorPx = monitorHeight(viewHeight, ratio);
  const startDivider = (e: React.PointerEvent<HTMLDivElement>) => {
    const startY = e.clientY;
    const startHeight = monitorPx;
    const height = viewHeight;
    if (height === null) return;
    const move = (ev: PointerEvent) => {
      const next = clampMonitorHeight(startHeight + ev.clientY - startY, height);
      setRatio(next / height);
      storeSetting(storage, monitorRatioKey, String(next / height));
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const hasFiles = (e: DragEvent) => [...e.dataTransfer.types].includes('Files');
  const dropProps = onDropAudio
    ? {
        onDragEnter(e: DragEvent<HTMLDivElement>) {
          if (!hasFiles(e)) return;
          e.preventDefault();
          dragDepth.current += 1;
          setDropping(true);
        },
        onDragOver(e: DragEvent<HTMLDivElement>) {
          if (!hasFiles(e)) return;
          e.preventDefault();
          e.dataTransfer.dropEffect = 'copy';
        },
        onDragLeave(e: DragEvent<HTMLDivElement>) {
          if (!hasFiles(e)) return;
          dragDepth.current = Math.max(0, dragDepth.current - 1);
          if (dragDepth.current === 0) setDropping(false);
        },
        onDrop(e: DragEvent<HTMLDivElement>) {
          if (!hasFiles(e)) return;
          e.preventDefault();
          dragDepth.current = 0;
          setDropping(false);
          const files = [...e.dataTransfer.files].filter(isAudioFile);
          if (files.length > 0) onDropAudio(files);
        },
      }
    : {};

  const toggleSnap = () => {
    setSnapOn((on) => {
      storeSetting(storage, snapStorageKey, on ? '0' : '1');
      return !on;
    });
  };

  return (
    <div ref={view} className="tl-view" data-role="timeline" {...dropProps}>
      <div className="tl-monitor-area" style={{ height: monitorPx }}>
        <MonitorFollower audio={audio} blocks={blocks} store={store} view={monitorView} hudShown={showHud} />
        <div className="tl-monitor-tools">
          <button
            type="button"
            className={showSafe ? 'tl-on' : ''}
            title={t('sheet.tl.safeTip')}
            onClick={() => setShowSafe((v) => !v)}
          >
            {t('sheet.tl.safe')}
          </button>
          <button
            type="button"
            className={showGrid ? 'tl-on' : ''}
            title={t('sheet.tl.gridTip')}
            onClick={() => setShowGrid((v) => !v)}
          >
            {t('sheet.tl.grid')}
          </button>
          <button
            type="button"
            className={showHud ? 'tl-on' : ''}
            title={t('sheet.tl.hudTip')}
            onClick={() => setShowHud((v) => !v)}
          >
            {t('sheet.tl.hud')}
          </button>
          <button
            type="button"
            title={t('sheet.tl.resetView')}
            aria-label={t('sheet.tl.resetView')}
            onClick={() => {
              setMonitorZoom(1);
              setPan({ x: 0, y: 0 });
            }}
          >
            <Icon name="reset" />
          </button>
        </div>
        <button
          type="button"
          className="tl-fullscreen-btn"
          title={t('sheet.tl.fullscreenTip')}
          aria-label={t('sheet.tl.fullscreen')}
          onClick={() => setFullscreen(true)}
        >
          <Icon name="fullscreen" />
        </button>
      </div>
      <div
        className="tl-divider"
        title={t('sheet.tl.resizeMonitor')}
        onPointerDown={startDivider}
        onDoubleClick={() => {
          setRatio(defaultMonitorRatio);
          storeSetting(storage, monitorRatioKey, String(defaultMonitorRatio));
        }}
      />
      <div className="tl-transport">
        <button
          type="button"
          className={tool === 'select' ? 'tl-on' : ''}
          title={t('sheet.tl.selectTool')}
          onClick={() => setTool('select')}
        >
          ▣
        </button>
        <button
          type="button"
          className={tool === 'blade' ? 'tl-on' : ''}
          title={t('sheet.tl.bladeTip')}
          aria-label={t('sheet.tl.blade')}
          onClick={() => setTool('blade')}
        >
          <Icon name="blade" />
        </button>
        <button
          type="button"
          className={snapOn ? 'tl-on' : ''}
          aria-pressed={snapOn}
          title={t('sheet.tl.snapTip')}
          aria-label={t('sheet.tl.snap')}
          onClick={toggleSnap}
        >
          <Icon name="magnet" />
        </button>
        <button
          type="button"
          title={t('sheet.tl.toStart')}
          aria-label={t('sheet.tl.toStart')}
          onClick={() => audio.seek(0)}
        >
          <Icon name="toStart" />
        </button>
        <button
          type="button"
          data-role="play"
          title={t('sheet.tl.playStop')}
          aria-label={t('sheet.tl.playStop')}
          onClick={() => audio.togglePlay()}
        >
          <Icon name={engine.isPlaying ? 'stop' : 'play'} />
        </button>
        <TimecodeField
          audio={audio}
          fps={fps}
          mode={mode}
          span={span}
          onMode={() => setMode(nextTimeDisplayMode)}
        />
        <span className="tl-gap" />
        <button
          type="button"
          title={t('sheet.tl.zoomOut')}
          aria-label={t('sheet.tl.zoomOut')}
          onClick={() => setZoom((z) => stepZoom(z, 1 / 1.5))}
        >
          <Icon name="minus" />
        </button>
        <button
          type="button"
          title={t('sheet.tl.zoomIn')}
          aria-label={t('sheet.tl.zoomIn')}
          onClick={() => setZoom((z) => stepZoom(z, 1.5))}
        >
          <Icon name="plus" />
        </button>
        <button
          type="button"
          title={t('sheet.tl.resetZoom')}
          aria-label={t('sheet.tl.resetZoom')}
          onClick={() => setZoom(1)}
        >
          <Icon name="reset" />
        </button>
      </div>
      <div className="tl-body">
        <div className="tl-lanes">
          <div className="tl-heads">
            <div style={{ height: rulerHeight }} />
            <div className="tl-head" style={{ height: markerLaneHeight }}>
              {t('sheet.tl.mark')}
            </div>
            <div className="tl-head" style={{ height: cutLaneHeight }}>
              {t('sheet.tl.cuts')}
            </div>
            {tracks.map((track) => (
              <AudioHead
                key={track.id}
                track={track}
                onMute={() => {
                  audio.toggleMute(track.id);
                  publishTracks();
                }}
                onGain={(db) => setGain(track.id, db)}
                onRemove={() => {
                  audio.removeTrack(track.id);
                  publishTracks();
                }}
              />
            ))}
          </div>
          <div
            ref={timeArea}
            className="tl-time-area"
            data-role="time-area"
            onPointerMove={(e) => {
              if (tool !== 'blade') return;
              setBladeX(
                e.clientX - e.currentTarget.getBoundingClientRect().left + e.currentTarget.scrollLeft,
              );
            }}
            onPointerLeave={() => setBladeX(null)}
          >
            <div className="tl-content" style={{ width: axis }}>
              <Ruler
                {...axisProps}
                fps={fps}
                mode={mode}
                onScrub={(sec, shift, phase) => {
                  if (phase === 'start') audio.stop();
                  audio.seek(snap(sec, shift));
                }}
              >
                <InOutBar
                  {...axisProps}
                  inOut={project.inOut}
                  total={total}
                  fps={fps}
                  snap={snap}
                  setInOut={(r) => store.setInOut(r)}
                />
              </Ruler>
              <MarkerLane
                {...axisProps}
                markers={markers}
                store={store}
                prompt={(message, initial) => window.prompt(message, initial)}
              />
              <CutLane
                {...axisProps}
                blocks={blocks}
                currentCutId={store.currentCutId}
                tool={tool}
                playhead={audio.playhead.get}
                store={store}
                seek={(sec) => audio.seek(sec)}
                onCutDoubleClick={onCutDoubleClick}
              />
              {tracks.map((track) => (
                <WaveformLane
                  key={track.id}
                  {...axisProps}
                  buffer={audio.getBuffer(track.id)}
                  durationSec={track.durationSec}
                  muted={track.muted}
                  version={engine.version}
                  seek={(sec) => audio.seek(sec)}
                />
              ))}
              <PlayheadLine audio={audio} scale={scale} />
              {tool === 'blade' && <BladeLine audio={audio} scale={scale} x={bladeX} />}
            </div>
          </div>
        </div>
        <AudioMixer
          tracks={tracks}
          playing={engine.isPlaying}
          readLevels={audio.readLevels}
          onGain={setGain}
        />
      </div>
      {dropping && (
        <div className="tl-drop" data-role="drop-overlay">
          <div className="tl-drop-text">{t('sheet.tl.dropAudio')}</div>
        </div>
      )}
      {fullscreen && (
        <div
          className="tl-fullscreen"
          data-role="fullscreen-monitor"
          onClick={(e) => e.target === e.currentTarget && setFullscreen(false)}
        >
          <div className="tl-fullscreen-inner">
            <MonitorFollower
              audio={audio}
              blocks={blocks}
              store={store}
              view={monitorView}
              hudShown={showHud}
              large
            />
          </div>
          <button
            type="button"
            className="tl-fullscreen-close"
            title={t('sheet.tl.exitFullscreenTip')}
            aria-label={t('sheet.tl.exitFullscreen')}
            onClick={() => setFullscreen(false)}
          >
            <Icon name="close" />
          </button>
        </div>
      )}
    </div>
  );
}
