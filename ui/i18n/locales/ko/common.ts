import type { common as ja } from '../ja/common';
import type { TextShape } from '../../textTypes';

export const common: TextShape<typeof ja> = {
  ok: '확인',
  cancel: '취소',
  close: '닫기',
  closeEsc: '닫기 (Esc)',
  quit: '종료',
};
