// Words shared by every dialog.
export const common = {
  ok: 'OK',
  cancel: 'キャンセル',
  close: '閉じる',
  closeEsc: '閉じる（Esc）',
  quit: '終了',
};
