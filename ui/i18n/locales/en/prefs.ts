import type { prefs as ja } from '../ja/prefs';
import type { TextShape } from '../../textTypes';

export const prefs: TextShape<typeof ja> = {
  title: 'Preferences',
  language: 'Language',
  autosave: 'Autosave',
  autosaveOn: 'Save automatically when there are changes',
  interval: 'Interval',
  everyMin: 'Every {{n}} min',
  standard: ' (default)',
  keep: 'Files to Keep',
  keepCount: '{{n}}',
  aeNewest: 'Newest version (currently {{year}})',
  aeNewestPlain: 'Newest version',
  aeNotInstalled: ' (not installed)',
  aeScripts: 'AE Scripts',
  aeStatus: '{{name}}: {{state}}',
  installed: 'Installed',
  notInstalled: 'Not installed',
  outdated: 'Older version',
  installedMsg: 'Installed. Restart AE to see it under File > Scripts.',
  reinstall: 'Reinstall',
  install: 'Install',
  project: {
    titleNew: 'NEW PROJECT',
    titleEdit: 'PROJECT SETTINGS',
    name: 'Project Name',
    frameRate: 'Frame Rate',
    aspect: 'Aspect Ratio',
    creator: 'Creator Name (HUD bottom, center)',
    machine: 'Machine Name (HUD bottom, right)',
    create: 'Create',
    fpsChange: 'Cuts timed in frames will change length in seconds if you change the fps.',
    aspectLocked:
      "The aspect ratio sets the shape of the Picture frame, so it can't be changed after the project is created.",
  },
};
