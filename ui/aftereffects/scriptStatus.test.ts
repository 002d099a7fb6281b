import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../testing/fakeBridge';
import { aeDisplayName, queryAeScriptStatus, requestAeScriptInstall } from './scriptStatus';

const outdated = [{ name: 'Adobe After Effects 2025', installed: true, outdated: true }];
const current = [{ name: 'Adobe After Effects 2025', installed: true, outdated: false }];

describe('After Effects script status', () => {
  afterEach(() => {
    delete globalThis.__TESSAPLAN_IPC__;
  });

  it('asks nothing outside the host', async () => {
    expect(await queryAeScriptStatus()).toEqual([]);
  });

  it.each([
    ['the refresh answers', { refresh_ae_scripts: current, ae_script_status: outdated }, current],
    ['the refresh fails: the plain status unchanged', { ae_script_status: outdated }, outdated],
    ['both fail: no installation', {}, []],
  ])('falls back step by step when %s', async (_name, answers, expected) => {
    const bridge = installFakeBridge(({ command }) => {
      const answer = (answers as Record<string, unknown>)[command];
      if (answer === undefined) throw new Error(`${command} failed`);
      return answer;
    });
    expect(await queryAeScriptStatus()).toEqual(expected);
    expect(bridge.calls[0]?.command).toBe('refresh_ae_scripts');
  });

  it('passes the host error of an install on unchanged', async () => {
    installFakeBridge(() => {
      throw new Error('Administrator permission was not granted');
    });
    await expect(requestAeScriptInstall()).rejects.toThrow('Administrator permission was not granted');
  });

  it.each([
    ['Adobe After Effects 2025', 'After Effects 2025'],
    ['After Effects 2025', 'After Effects 2025'],
    ['Adobe', 'Adobe'],
    ['AdobeX', 'AdobeX'],
    ['Adobe  After Effects (Beta)', 'After Effects (Beta)'],
  ])('shows %j as %j', (name, shown) => {
    expect(aeDisplayName(name)).toBe(shown);
  });
});
