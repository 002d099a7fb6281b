// Browser-test commands that run in Node beside the page: real input through the DevTools
// protocol, so the page receives trusted pointer events, pen pressure included.

import type { BrowserCommand } from 'vitest/node';

/** One input event in the test frame's client coordinates. */
export interface PointerStep {
  type: 'mousePressed' | 'mouseMoved' | 'mouseReleased';
  x: number;
  y: number;
  /** "mouse" (default) or "pen". */
  pointerType?: 'mouse' | 'pen';
  /** Pen pressure 0..1. */
  force?: number;
  button?: 'left' | 'middle' | 'right' | 'none';
  /** Bit field: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift. */
  modifiers?: number;
  /** Milliseconds to wait after the event. */
  waitMs?: number;
}

const buttonBits = { none: 0, left: 1, right: 2, middle: 4 } as const;

/** Sends pointer events to the test frame as real input; answers when all were delivered. */
export const dispatchPointer: BrowserCommand<[steps: PointerStep[]]> = async (context, steps) => {
  const frame = await context.frame();
  const element = await frame.frameElement();
  const box = await element.boundingBox();
  const inner = (await frame.evaluate('[innerWidth, innerHeight]')) as [number, number];
  if (!box) throw new Error('test frame has no box');
  const sx = box.width / inner[0];
  const sy = box.height / inner[1];
  const session = await context.page.context().newCDPSession(context.page);
  try {
    let held: PointerStep['button'] = 'none';
    for (const step of steps) {
      const button = step.button ?? (step.type === 'mouseMoved' ? 'none' : 'left');
      if (step.type === 'mousePressed') held = button;
      await session.send('Input.dispatchMouseEvent', {
        type: step.type,
        x: box.x + step.x * sx,
        y: box.y + step.y * sy,
        button: step.type === 'mouseMoved' ? held : button,
        buttons: step.type === 'mouseReleased' ? 0 : buttonBits[held ?? 'none'],
        clickCount: step.type === 'mouseMoved' ? 0 : 1,
        modifiers: step.modifiers ?? 0,
        pointerType: step.pointerType ?? 'mouse',
        force: step.force ?? (step.type === 'mouseReleased' ? 0 : 0.5),
      });
      if (step.type === 'mouseReleased') held = 'none';
      if (step.waitMs) await new Promise((r) => setTimeout(r, step.waitMs));
    }
  } finally {
    await session.detach();
  }
};

/** The commands the browser projects register. */
export const browserCommands = { dispatchPointer };

declare module 'vitest/browser' {
  interface BrowserCommands {
    dispatchPointer: (steps: PointerStep[]) => Promise<void>;
  }
}
