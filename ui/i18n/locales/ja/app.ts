// Messages and questions of the editor, the crash screen, job names and job-log labels, the
// update notice, the terms dialog's title and the file-format errors of opening.
export const app = {
  untitled: '無題',
  layerName: 'レイヤー {{n}}',
  failed: '失敗しました。',
  durationFormat: 'DURATION の書式を読み取れませんでした。例: 3+12（3秒12コマ）/ 72f / 2.5',
  layerLimit:
    '1ページのレイヤーが {{n}} 枚を超えると、メモリの使用量が増えます。それでもレイヤーを追加しますか？',
  deleteLayer: '「{{name}}」を削除しますか？（Ctrl+Z で元に戻せます）',
  shiftFailed: '行を移動できませんでした:\n{{error}}',
  overwriteProject: '同じ名前のプロジェクトがすでにあります。上書きしますか？\n{{file}}',
  saveFailed: '保存できませんでした:\n{{error}}',
  confirmOpenOther: '別のプロジェクトを開きますか？\n保存していない変更は失われます。',
  newerAutosave:
    '最後の保存より新しい自動保存があります（{{time}}）。\n代わりに自動保存を開きますか？\n\n最後に保存した状態を開くには「キャンセル」を選んでください。',
  openFailed: '開けませんでした:\n{{error}}',
  openPrev:
    'プロジェクトファイルを読み込めませんでした:\n{{error}}\n\n前回保存した状態が残っています。代わりにそちらを開きますか？',
  convertOld:
    '「{{name}}」は以前のバージョンの Tessaplan で作成されています。\n現在の形式に変換して開きますか？\n\n変換したプロジェクトは未保存の状態で開きます。元のファイルはそのまま残ります。',
  confirmNew: '新しいプロジェクトを作成しますか？\n保存していない変更は失われます。',
  confirmClose: 'プロジェクトを閉じますか？\n保存していない変更は失われます。',
  confirmQuit: 'Tessaplan を終了しますか？\n保存していない変更は失われます。',
  confirmUpdateRestart:
    'アップデートをインストールすると Tessaplan が再起動します。\n保存していない変更は失われます。続けますか？',
  historyFailed: '元に戻す / やり直しができませんでした:\n{{error}}',
  refUnsupported:
    'この画像は参考画像として使えません。\nPNG・JPEG・WebP・GIF・BMP のいずれかに変換してから、もう一度読み込んでください。',
  autosaveFailed:
    '自動保存に失敗しました:\n{{error}}\n\nディスクの空き容量と保存先を確認してから、Ctrl+S で保存してください。',
  autosaveFailedBadge: '自動保存が止まっています',
  unreadableFiles:
    '{{n}} 個のファイルを読み込めませんでした:\n{{list}}\n\nファイルがこの PC 上にない（OneDrive など）、ほかのアプリで使用中、または破損している可能性があります。\nこのまま開くと、それらの絵（または音源）は空になります。元のファイルは削除されません。\n\nそれでも開きますか？（開かずに戻るには「キャンセル」）',
  unreadableLater:
    'このプロジェクトのページのファイルをさらに {{n}} 個読み込めませんでした:\n{{list}}\n\nそれらの絵は今は空です。元のファイルは残ります。プロジェクトを保存しても削除・上書きされません。',
  pagesLoading: 'ページを読み込み中 {{done}} / {{total}}',
  pagesStillLoading:
    'このプロジェクトのページをまだ読み込み中です。\nすべてのページが読み込まれてから（右上の「ページを読み込み中」が消えてから）もう一度お試しください。',
  crash: {
    title: '問題が発生したため、画面を表示できません',
    saved: '作業内容を自動保存に退避しました。再読み込みのあと、開くかどうかを確認します。',
    notSaved: '作業内容を自動保存できませんでした。再読み込みすると、最後の保存 / 自動保存の状態に戻ります。',
    nothing: '保存していない変更はありませんでした。',
    saving: '作業内容を自動保存に退避しています…',
    reload: '再読み込み',
    openLog: 'エラーログを開く',
    detail: 'エラーの詳細',
  },
  recentMissing:
    'プロジェクトが見つかりません（移動または削除された可能性があります）。一覧から外します。\n{{path}}',
  folderExists: '同じ名前のフォルダーがすでにあります。別の名前を指定してください。\n{{path}}',
  createFailed: 'プロジェクトを作成できませんでした:\n{{error}}',
  confirmDeletePage: 'このページを削除しますか？\nページ上の絵も削除されます。（Ctrl+Z で元に戻せます）',
  jobFailed: '{{label}}に失敗しました:\n{{error}}',
  noCutsToSend: '送るカットがありません。',
  confirmSaveBeforeAE:
    'After Effects に送る前にプロジェクトを保存します。\n（画像と音源はプロジェクトフォルダー内の AfterEffects フォルダーに置かれます）',
  noCutsToExport: '書き出すカットがありません。',
  confirmSaveBeforePackage: 'パッケージ化の前にプロジェクトを保存します。',
  packaging: 'zip にまとめています',
  packageContents:
    'プロジェクトファイルと Pages / Refs / Audio を含みます（書き出し・自動保存・ログは含みません）',
  packaged: '{{files}} 個のファイルをまとめました（{{size}}）',
  overwriteFile: '同じ名前のファイルがすでにあります。上書きしますか？\n\n{{path}}',
  overwriteFolder:
    '同じ名前のフォルダーがすでにあります。中にある同じ名前のファイルは上書きされます。続けますか？\n\n{{path}}',
  noMarkers: 'マーカーがありません。TIMELINE でマーカーを追加してください（M キーなど）。',
  markerConfirm:
    'マーカーの位置からカットを作成・更新します。\n\n- マーカーから作った既存のカットは絵とメモを残し、START/END だけを更新します\n- 新しい区間は新しいカットになります（前のカットの次の行に入り、以降の行は1つずつ下がります）\n- マーカーを削除したカットは手動のカットとして残ります\n{{tail}}\nCtrl+Z で元に戻せます。続けますか？',
  markerNoTail: '- 音源がないため、最後のマーカーより後ろの区間（末尾）は作成されません\n',
  markerSummary: '追加 {{created}} / 更新 {{updated}} / 手動化 {{orphaned}}',
  audioLoadFailed: '音源を読み込めませんでした:\n{{error}}',
  untitledAutosave:
    '保存されていないプロジェクトの自動保存があります（{{date}} {{time}}）。\n開きますか？\n\nこの自動保存を削除するには「キャンセル」を選んでください。',
  upToDate: '最新のバージョンを使用しています。',
  dirtyTitle: '保存していない変更があります（Ctrl+S で保存）',
  projTitle: '{{fps}} fps',
  projTitleAutosave: '{{fps}} fps ・ 自動保存 {{time}}',
  job: {
    pdf: 'PDF 書き出し',
    pngOne: 'PNG 書き出し（{{no}}）',
    pngAll: 'PNG 書き出し（全カット）',
    aeExport: 'After Effects 用の書き出し',
    aeSend: 'After Effects への送信',
    package: 'プロジェクトのパッケージ化',
    mp4: 'MP4 書き出し',
    pngSeq: '連番 PNG 書き出し',
    cropping: 'カット画像を切り出しています',
    generatingCuts: 'カットの生成',
  },
  busy: {
    opening: '{{name}} を開いています',
    saving: '{{name}} を保存しています',
    undo: '元に戻しています',
    redo: 'やり直しています',
  },
  info: {
    project: 'プロジェクト',
    fps: 'fps',
    aspect: 'アスペクト比',
    cuts: 'カット数',
    pages: 'ページ数',
    format: '形式',
    resolution: '解像度',
    frameRate: 'フレームレート',
    bitrate: 'ビットレート',
    hud: 'HUD',
    audio: '音源',
    pngSeq: '連番 PNG',
    resolutionValue: '{{w}}×{{h}}（元の {{bw}}×{{bh}} の {{pct}}%）',
    fpsValue: '{{fps}} fps',
    mbpsValue: '{{v}} Mbps',
    on: 'オン',
    off: 'オフ',
    audioTracks: 'オン（{{n}} トラック）',
  },
  update: {
    title: 'バージョン {{version}} を利用できます',
    close: '閉じる',
    later: 'あとで',
    current: '現在のバージョンは {{version}} です。アップデートの前に保存してください。',
    downloading: 'ダウンロード中…',
    install: 'アップデートして再起動',
    jobRunning: '書き出しまたは受け渡しの実行中です。終わってからアップデートしてください。',
  },
  terms: {
    title: '利用規約',
    close: '閉じる（Esc）',
  },
  file: {
    notAutosave: 'Tessaplan の自動保存ファイルではありません。',
    notV3:
      'このプロジェクトは v3 形式ではありません。古いプロジェクトは以前のバージョンの Tessaplan で開いてください。',
    noPages: 'project.json にページがありません',
    broken:
      'プロジェクトファイルが破損しています（内容を読み取れません）。Auto Saves フォルダーにある自動保存（.bak）を開いてみてください。',
    newer:
      'このプロジェクトは新しいバージョンの Tessaplan で作成されています。Tessaplan をアップデートしてから開き直してください。',
  },
};
