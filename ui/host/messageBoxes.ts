// The page's only yes/no question and only message box: the host's native boxes, or the
// browser's own in the browser preview. Host failures reach the caller unchanged.

import { invoke, isNativeHost } from './host';

/** Asks an OK/Cancel question; true on OK. */
export async function askConfirm(message: string): Promise<boolean> {
  if (!isNativeHost()) return window.confirm(message);
  return (await invoke('confirm_dialog', { message })) === true;
}

/** Shows a message with one OK button; settles when the box is closed. */
export async function showMessage(message: string, error = false): Promise<void> {
  if (!isNativeHost()) {
    window.alert(message);
    return;
  }
  await invoke('message_dialog', { message, error });
}
