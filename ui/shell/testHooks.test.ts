import { afterEach, describe, expect, test } from 'vitest';
import { editorServices, type EditorRootApi } from '../editor/editorServices';
import { createCut, createProject } from '../model/records';
import { installFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { installEditorTestHooks } from './testHooks';

let fake: FakeBridge | undefined;
afterEach(() => {
  fake?.remove();
  fake = undefined;
  globalThis.__tsplLayerDigests = undefined;
  globalThis.__tsplCutSlots = undefined;
  globalThis.__tsplPageLive = undefined;
});

describe('the editor test globals', () => {
  test.each([
    ['a page without a host', undefined],
    ['a release build of the host', false],
  ])('are not installed in %s', (_, testHooks) => {
    if (testHooks !== undefined) {
      fake = installFakeBridge();
      fake.metadata.testHooks = testHooks;
    }
    installEditorTestHooks();
    expect([globalThis.__tsplLayerDigests, globalThis.__tsplCutSlots, globalThis.__tsplPageLive]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
  });

  test('are installed in a test build and read the editor root once it is attached', () => {
    fake = installFakeBridge();
    fake.metadata.testHooks = true;
    installEditorTestHooks();
    expect(globalThis.__tsplCutSlots?.()).toEqual([]);
    const project = createProject('Film', 24, '16:9');
    const page = project.sheet.pages[0];
    project.cuts = [createCut(page.id, 3), createCut(page.id, 1)];
    editorServices().attach?.({ state: () => ({ project }) } as unknown as EditorRootApi);
    expect(globalThis.__tsplCutSlots?.()).toEqual([3, 1]);
  });
});
