// One user action as one record: its id (the id of its shortcut, when it has one), the key of
// its label, when it is enabled and what it does. Keys, menus and the side panel find actions
// by id in one registry; each area adds its own actions from a file in its folder.

import type { Editor } from '../editor';
import type { EditorRootApi } from '../editorServices';

/**
 * What actions reach beyond the editor: each area declares here, by augmenting this
 * interface from its actions file, the operations its actions call; the shell provides them.
 */
// The areas fill this interface in; empty here on purpose.
export interface ActionPorts {}

/** What every action is performed with. */
export interface ActionContext extends ActionPorts {
  editor: Editor;
  /** The page runs inside the desktop host. */
  native: boolean;
  t(key: string, values?: Record<string, unknown>): string;
  /** The root as the project roads see it. */
  api: EditorRootApi;
}

/** One user action. */
export interface Action {
  /** Unique; equal to the id of its shortcut when it has one. */
  id: string;
  /** Key of the text menus and lists show for it. */
  label: string;
  /** Whether it can be performed now; always when absent. */
  enabled?(ctx: ActionContext): boolean;
  /** Performs it; `keyIndex` is the position of the key combination that asked (0 from a menu). */
  perform(ctx: ActionContext, keyIndex: number): void;
  /** A key press that asks for it is also left to the browser (tool keys). */
  keepsDefault?: boolean;
}

/** The actions by id. */
export class ActionRegistry {
  private readonly byId = new Map<string, Action>();

  /** Adds actions; an id may be added once only. */
  add(actions: readonly Action[]): this {
    for (const action of actions) {
      if (this.byId.has(action.id)) throw new Error(`action ${action.id} is added twice`);
      this.byId.set(action.id, action);
    }
    return this;
  }

  /** The action with that id, or undefined. */
  get(id: string): Action | undefined {
    return this.byId.get(id);
  }

  /** Every action, in the order added. */
  all(): Action[] {
    return [...this.byId.values()];
  }

  /** Whether the action exists and is enabled in `ctx`. */
  enabled(id: string, ctx: ActionContext): boolean {
    const action = this.byId.get(id);
    return action !== undefined && (action.enabled?.(ctx) ?? true);
  }

  /** Performs the action when it is enabled; answers whether it did. */
  perform(id: string, ctx: ActionContext, keyIndex = 0): boolean {
    if (!this.enabled(id, ctx)) return false;
    this.byId.get(id)!.perform(ctx, keyIndex);
    return true;
  }
}

/**
 * An action that calls an operation the context may lack (work not in this build, or not
 * outside the host): disabled without it, and while `also` answers false.
 */
export function operationAction(
  id: string,
  label: string,
  operation: (ctx: ActionContext) => (() => unknown) | undefined,
  also: (ctx: ActionContext) => boolean = () => true,
): Action {
  return {
    id,
    label,
    enabled: (ctx) => operation(ctx) !== undefined && also(ctx),
    perform: (ctx) => void operation(ctx)?.(),
  };
}
