import type { app as ja } from '../ja/app';
import type { TextShape } from '../../textTypes';

export const app: TextShape<typeof ja> = {
  untitled: '제목 없음',
  layerName: '레이어 {{n}}',
  failed: '실패했습니다.',
  durationFormat: 'DURATION 형식을 읽을 수 없습니다. 예: 3+12 (3초 12프레임) / 72f / 2.5',
  layerLimit:
    '한 페이지에 레이어를 {{n}}개보다 많이 쓰면 메모리 사용량이 늘어납니다. 그래도 레이어를 추가할까요?',
  deleteLayer: '‘{{name}}’ 레이어를 삭제할까요? (Ctrl+Z로 되돌릴 수 있습니다)',
  shiftFailed: '행을 이동하지 못했습니다:\n{{error}}',
  overwriteProject: '같은 이름의 프로젝트가 이미 있습니다. 덮어쓸까요?\n{{file}}',
  saveFailed: '저장하지 못했습니다:\n{{error}}',
  confirmOpenOther: '다른 프로젝트를 열까요?\n저장하지 않은 변경 사항은 사라집니다.',
  newerAutosave:
    '마지막 저장보다 최신인 자동 저장이 있습니다 ({{time}}).\n대신 자동 저장을 열까요?\n\n마지막으로 저장한 버전을 열려면 "취소"를 선택하세요.',
  openFailed: '열지 못했습니다:\n{{error}}',
  openPrev:
    '프로젝트 파일을 읽지 못했습니다:\n{{error}}\n\n이전에 저장한 상태가 남아 있습니다. 대신 그것을 열까요?',
  convertOld:
    '‘{{name}}’ 프로젝트는 이전 버전의 Tessaplan으로 만들어졌습니다.\n현재 형식으로 변환해서 열까요?\n\n변환한 프로젝트는 저장되지 않은 상태로 열립니다. 원본 파일은 그대로 남습니다.',
  confirmNew: '새 프로젝트를 만들까요?\n저장하지 않은 변경 사항은 사라집니다.',
  confirmClose: '프로젝트를 닫을까요?\n저장하지 않은 변경 사항은 사라집니다.',
  confirmQuit: 'Tessaplan을 종료할까요?\n저장하지 않은 변경 사항은 사라집니다.',
  confirmUpdateRestart:
    '업데이트를 설치하면 Tessaplan이 다시 시작됩니다.\n저장하지 않은 변경 사항은 사라집니다. 계속할까요?',
  historyFailed: '실행 취소 / 다시 실행을 하지 못했습니다:\n{{error}}',
  refUnsupported:
    '이 이미지는 참고 이미지로 쓸 수 없습니다.\nPNG, JPEG, WebP, GIF 또는 BMP로 변환한 뒤 다시 불러오세요.',
  autosaveFailed:
    '자동 저장에 실패했습니다:\n{{error}}\n\n디스크 여유 공간과 저장 위치를 확인한 뒤 Ctrl+S를 눌러 저장하세요.',
  autosaveFailedBadge: '자동 저장이 작동하지 않습니다',
  unreadableFiles:
    '파일 {{n}}개를 읽지 못했습니다:\n{{list}}\n\n파일이 이 PC에 없거나(OneDrive 등), 다른 앱에서 사용 중이거나, 손상되었을 수 있습니다.\n지금 프로젝트를 열면 해당 그림(또는 소리)은 비어 있게 됩니다. 원본 파일은 삭제되지 않습니다.\n\n그래도 열까요? (열지 않고 돌아가려면 취소)',
  unreadableLater:
    '이 프로젝트의 페이지 파일 {{n}}개를 더 읽지 못했습니다:\n{{list}}\n\n해당 그림은 지금은 비어 있습니다. 원본 파일은 그대로 남으며, 프로젝트를 저장해도 삭제되거나 덮어쓰이지 않습니다.',
  pagesLoading: '페이지 불러오는 중 {{done}} / {{total}}',
  pagesStillLoading:
    '이 프로젝트의 페이지를 아직 불러오는 중입니다.\n모든 페이지를 불러온 뒤(오른쪽 위의 "페이지 불러오는 중"이 사라진 뒤) 다시 시도하세요.',
  crash: {
    title: '문제가 발생하여 화면을 표시할 수 없습니다',
    saved: '작업 내용을 자동 저장에 보관했습니다. 다시 불러온 뒤 열지 여부를 묻습니다.',
    notSaved:
      '작업 내용을 자동 저장하지 못했습니다. 다시 불러오면 마지막 저장 / 자동 저장 상태로 돌아갑니다.',
    nothing: '저장하지 않은 변경 사항이 없었습니다.',
    saving: '작업 내용을 자동 저장에 보관하는 중…',
    reload: '다시 불러오기',
    openLog: '오류 로그 열기',
    detail: '오류 세부 정보',
  },
  recentMissing:
    '프로젝트를 찾을 수 없습니다(이동되었거나 삭제되었을 수 있습니다). 목록에서 제거합니다.\n{{path}}',
  folderExists: '같은 이름의 폴더가 이미 있습니다. 다른 이름을 지정하세요.\n{{path}}',
  createFailed: '프로젝트를 만들지 못했습니다:\n{{error}}',
  confirmDeletePage:
    '이 페이지를 삭제할까요?\n페이지의 그림도 함께 삭제됩니다. (Ctrl+Z로 되돌릴 수 있습니다)',
  jobFailed: '{{label}}에 실패했습니다:\n{{error}}',
  noCutsToSend: '보낼 컷이 없습니다.',
  confirmSaveBeforeAE:
    'After Effects로 보내기 전에 프로젝트를 저장합니다.\n(이미지와 오디오는 프로젝트 폴더 안의 AfterEffects 폴더에 저장됩니다)',
  noCutsToExport: '내보낼 컷이 없습니다.',
  confirmSaveBeforePackage: '패키지를 만들기 전에 프로젝트를 저장합니다.',
  packaging: 'zip으로 묶는 중',
  packageContents: '프로젝트 파일과 Pages / Refs / Audio를 포함합니다(내보낸 파일, 자동 저장, 로그는 제외)',
  packaged: '파일 {{files}}개를 묶었습니다 ({{size}})',
  overwriteFile: '같은 이름의 파일이 이미 있습니다. 덮어쓸까요?\n\n{{path}}',
  overwriteFolder:
    '같은 이름의 폴더가 이미 있습니다. 폴더 안의 같은 이름 파일은 덮어씁니다. 계속할까요?\n\n{{path}}',
  noMarkers: '마커가 없습니다. TIMELINE에서 마커를 추가하세요(예: M 키).',
  markerConfirm:
    '마커 위치로 컷을 만들고 업데이트합니다.\n\n- 마커로 만든 기존 컷은 그림과 메모를 그대로 두고 START/END만 업데이트합니다\n- 새 구간은 새 컷이 됩니다(이전 컷의 다음 행에 들어가며, 이후 행은 한 칸씩 아래로 밀립니다)\n- 마커가 삭제된 컷은 수동 컷으로 남습니다\n{{tail}}\nCtrl+Z로 되돌릴 수 있습니다. 계속할까요?',
  markerNoTail: '- 오디오가 없으므로 마지막 마커 뒤의 구간(끝부분)은 만들지 않습니다\n',
  markerSummary: '추가 {{created}} / 업데이트 {{updated}} / 수동 전환 {{orphaned}}',
  audioLoadFailed: '오디오를 불러오지 못했습니다:\n{{error}}',
  untitledAutosave:
    '저장되지 않은 프로젝트의 자동 저장이 있습니다 ({{date}} {{time}}).\n열까요?\n\n이 자동 저장을 삭제하려면 "취소"를 선택하세요.',
  upToDate: '최신 버전을 사용하고 있습니다.',
  dirtyTitle: '저장하지 않은 변경 사항이 있습니다 (Ctrl+S로 저장)',
  projTitle: '{{fps}} fps',
  projTitleAutosave: '{{fps}} fps ・ 자동 저장 {{time}}',
  job: {
    pdf: 'PDF 내보내기',
    pngOne: 'PNG 내보내기 ({{no}})',
    pngAll: 'PNG 내보내기 (모든 컷)',
    aeExport: 'After Effects용 내보내기',
    aeSend: 'After Effects로 보내기',
    package: '프로젝트 패키지 만들기',
    mp4: 'MP4 내보내기',
    pngSeq: 'PNG 시퀀스 내보내기',
    cropping: '컷 이미지를 잘라내는 중',
    generatingCuts: '컷 생성',
  },
  busy: {
    opening: '{{name}} 여는 중',
    saving: '{{name}} 저장 중',
    undo: '실행 취소 중',
    redo: '다시 실행 중',
  },
  info: {
    project: '프로젝트',
    fps: 'fps',
    aspect: '화면비',
    cuts: '컷 수',
    pages: '페이지 수',
    format: '형식',
    resolution: '해상도',
    frameRate: '프레임 레이트',
    bitrate: '비트레이트',
    hud: 'HUD',
    audio: '오디오',
    pngSeq: 'PNG 시퀀스',
    resolutionValue: '{{w}}×{{h}} (원본 {{bw}}×{{bh}}의 {{pct}}%)',
    fpsValue: '{{fps}} fps',
    mbpsValue: '{{v}} Mbps',
    on: '켬',
    off: '끔',
    audioTracks: '켬 (트랙 {{n}}개)',
  },
  update: {
    title: '새 버전 {{version}} 사용 가능',
    close: '닫기',
    later: '나중에',
    current: '현재 버전은 {{version}}입니다. 업데이트하기 전에 저장하세요.',
    downloading: '다운로드 중…',
    install: '업데이트 후 다시 시작',
    jobRunning: '내보내기 또는 전달 작업이 진행 중입니다. 끝난 뒤에 업데이트하세요.',
  },
  terms: {
    title: '이용 약관',
    close: '닫기 (Esc)',
  },
  file: {
    notAutosave: 'Tessaplan 자동 저장 파일이 아닙니다.',
    notV3: '이 프로젝트는 v3 형식이 아닙니다. 오래된 프로젝트는 이전 버전의 Tessaplan으로 여세요.',
    noPages: 'project.json에 페이지가 없습니다',
    broken:
      '프로젝트 파일이 손상되었습니다(내용을 읽을 수 없습니다). Auto Saves 폴더의 자동 저장(.bak)을 열어 보세요.',
    newer:
      '이 프로젝트는 더 새로운 버전의 Tessaplan으로 만들어졌습니다. Tessaplan을 업데이트한 뒤 다시 여세요.',
  },
};
