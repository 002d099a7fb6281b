// The cut-sync script's state in every After Effects installation, as the Preferences dialog
// and the Hub show it. Asking never fails: a host error falls back to the plain status and
// then to no installation at all, so a caller shows nothing rather than an error.

import { invoke, isNativeHost } from '../host/host';
import type { AeScriptStatus } from '../host/commands';

/** The release years offered besides "the newest installed". */
export const aeVersionChoices: readonly number[] = [2025, 2026, 2027];

/** The states after bringing outdated copies up to date; an empty list when the host cannot tell. */
export async function queryAeScriptStatus(): Promise<AeScriptStatus[]> {
  if (!isNativeHost()) return [];
  try {
    return await invoke('refresh_ae_scripts');
  } catch {
    // the refresh could not write; the plain status still tells what is there
  }
  try {
    return await invoke('ae_script_status');
  } catch {
    return [];
  }
}

/** Installs the script everywhere; rejects with the host's error text. */
export function requestAeScriptInstall(): Promise<AeScriptStatus[]> {
  return invoke('install_ae_scripts');
}

/** An installation's name as shown: the maker's leading word dropped. */
export function aeDisplayName(name: string): string {
  const match = /^Adobe\s+/.exec(name);
  return match ? name.slice(match[0].length) : name;
}
