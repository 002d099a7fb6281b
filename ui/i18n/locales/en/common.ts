import type { common as ja } from '../ja/common';
import type { TextShape } from '../../textTypes';

export const common: TextShape<typeof ja> = {
  ok: 'OK',
  cancel: 'Cancel',
  close: 'Close',
  closeEsc: 'Close (Esc)',
  quit: 'Quit',
};
