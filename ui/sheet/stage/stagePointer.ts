// The stage's pointer input: turns DOM pointer events into the input reducer's infos, keeps
// its gesture, and carries out the effects it returns on the camera, the drawing engine
// and the owner's callbacks.

import { cycleDurationMode } from '../../model/durationMode';
import { hitTestCell } from '../../model/geometry';
import { screenToPage } from '../camera';
import {
  dragRowAt,
  idleGesture,
  pointerDown,
  pointerMove,
  pointerUp,
  type Gesture,
  type InputContext,
  type InputEffect,
  type InputResult,
  type PointerInfo,
} from '../sheetInput';
import type { Tool } from '../brushes';
import type { StageController, StageInputs } from './stageController';

/** What the pointer needs of the stage's owner besides the frame inputs. */
export interface StagePointerInputs extends StageInputs {
  tool: Tool;
  zoomDir: 'in' | 'out';
  onRowPointer?: (row: number) => void;
  onFieldClick?: (row: number, kind: string) => void;
  onEditCommit?: () => void;
  onRowDrop?: (from: number, to: number, mode: 'swap' | 'insert') => void;
  /** Whether a text box is open. */
  textOpen: boolean;
  /** Opens a text box at a page point. */
  openText: (x: number, y: number) => void;
  /** Stamps the open text box into the layer and closes it. */
  stampText: () => void;
}

/** The gesture in progress on one stage and the handlers of its pointer events. */
export class StagePointer {
  private gesture: Gesture = idleGesture;
  private readonly controller: StageController;
  private readonly inputs: () => StagePointerInputs;
  private readonly canvas: () => HTMLCanvasElement | null;

  constructor(
    controller: StageController,
    inputs: () => StagePointerInputs,
    canvas: () => HTMLCanvasElement | null,
  ) {
    this.controller = controller;
    this.inputs = inputs;
    this.canvas = canvas;
  }

  /** A press. */
  down(e: PointerEvent): void {
    if (!this.controller.cam) return;
    this.apply(pointerDown(this.gesture, this.infoOf(e), this.context()), e);
  }

  /** A move; a fast pen delivers several positions per frame, and a stroke takes them all. */
  move(e: PointerEvent): void {
    if (!this.controller.cam || this.gesture.kind === 'idle') return;
    const events = this.gesture.kind === 'stroke' && e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    for (const ev of events.length > 0 ? events : [e])
      this.apply(pointerMove(this.gesture, this.infoOf(ev), this.context()), e);
  }

  /** A release, a leave or a cancel; only a release may end in a tap. */
  end(e: PointerEvent, tapAllowed: boolean): void {
    if (!this.controller.cam) return;
    if (this.gesture.kind === 'idle' && !this.inputs().engine.isStroking) return;
    this.apply(pointerUp(this.gesture, this.infoOf(e), this.context(), tapAllowed), e);
  }

  /** The wheel zooms about the pointer and ends the automatic fit. */
  wheel(e: WheelEvent): void {
    const canvas = this.canvas();
    this.controller.autoFit = false;
    if (e.deltaY === 0 || !canvas) return;
    const r = canvas.getBoundingClientRect();
    this.controller.zoomAbout(e.deltaY < 0 ? 1.1 : 1 / 1.1, e.clientX - r.left, e.clientY - r.top);
  }

  private infoOf(e: PointerEvent): PointerInfo {
    const { geometry, project } = this.inputs();
    const K = project.resolutionK;
    const r = this.canvas()!.getBoundingClientRect();
    const sx = e.clientX - r.left;
    const sy = e.clientY - r.top;
    const pt = screenToPage(this.controller.cam!, sx, sy);
    const hit = hitTestCell(geometry, K, pt.x, pt.y);
    const pressure = e.pointerType === 'pen' && e.pressure > 0 ? e.pressure : 1;
    return {
      sx,
      sy,
      button: e.button,
      shift: e.shiftKey,
      ctrl: e.ctrlKey || e.metaKey,
      alt: e.altKey,
      t: e.timeStamp,
      point: { x: pt.x, y: pt.y, pressure },
      cell: hit ? { row: hit.row, kind: hit.kind } : null,
      dragRow: dragRowAt(pt.y, K, geometry.rowsTop, geometry.rowH),
    };
  }

  private context(): InputContext {
    const p = this.inputs();
    return {
      tool: p.tool,
      zoomDir: p.zoomDir,
      cam: this.controller.cam,
      center: this.controller.centre(),
      stroking: p.engine.isStroking,
      hasFieldClick: !!p.onFieldClick,
      editorOpen: !!p.editing,
      textOpen: p.textOpen,
    };
  }

  private apply(result: InputResult, e: PointerEvent): void {
    this.gesture = result.gesture;
    this.controller.rowDrag = result.gesture.kind === 'rowDrag' ? result.gesture.drag : null;
    const p = this.inputs();
    for (const fx of result.effects) this.run(fx, p, e);
  }

  private run(fx: InputEffect, p: StagePointerInputs, e: PointerEvent): void {
    const c = this.controller;
    switch (fx.kind) {
      case 'capture':
        this.canvas()?.setPointerCapture?.(e.pointerId);
        break;
      case 'endAutoFit':
        c.autoFit = false;
        break;
      case 'zoomAt':
        c.zoomAbout(fx.factor, fx.sx, fx.sy);
        break;
      case 'setCamera':
        c.setCamera(fx.cam);
        break;
      case 'rowPointer':
        p.onRowPointer?.(fx.row);
        break;
      case 'commitEdit':
        p.onEditCommit?.();
        break;
      case 'stampText':
        p.stampText();
        break;
      case 'openText':
        // The press's own mouse-down would move the focus off the new box again.
        e.preventDefault();
        p.openText(fx.x, fx.y);
        break;
      case 'strokeStart':
        p.engine.strokeStart(
          fx.point,
          fx.shift,
          (x, y) => hitTestCell(p.geometry, p.project.resolutionK, x, y)?.rect ?? null,
        );
        break;
      case 'strokeMove':
        p.engine.strokeMove(fx.point, fx.shift, fx.ctrl);
        break;
      case 'strokeEnd':
        p.engine.strokeEnd();
        break;
      case 'cancelStroke':
        p.engine.cancelStroke();
        break;
      case 'fieldClick':
        p.onFieldClick?.(fx.row, fx.cellKind);
        break;
      case 'cycleDuration':
        cycleDurationMode();
        break;
      case 'rowDrop':
        p.onRowDrop?.(fx.from, fx.to, fx.mode);
        break;
      case 'redraw':
        c.scheduleRender();
        break;
    }
  }
}
