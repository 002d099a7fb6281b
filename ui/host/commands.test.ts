// The page's command map against the host's own sources: the command table's names, the
// arguments and headers each command's entry code reads, and the commands answering bytes. A
// command renamed, added or given another argument on one side fails here.

import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import ts from 'typescript';
import { describe, expect, test } from 'vitest';

const srcRoot = new URL('../../src/', import.meta.url).pathname;
const mapFile = new URL('./commands.ts', import.meta.url).pathname;

function hostSources(ext: string): { path: string; text: string }[] {
  const found: { path: string; text: string }[] = [];
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) {
        if (entry.name !== 'tests') walk(path);
      } else if (entry.name.endsWith(ext) && !entry.name.endsWith(`_test${ext}`)) {
        found.push({ path, text: readFileSync(path, 'utf8') });
      }
    }
  };
  walk(srcRoot);
  return found;
}

/** What one command's entry code reads: its arguments (true when optional) and its headers. */
interface HostEntry {
  args: Map<string, boolean>;
  headers: Set<string>;
}

/** The host's command table with what each entry reads, and the commands whose body answers bytes. */
function hostCommands(): { entries: Map<string, HostEntry>; byteAnswers: Set<string> } {
  const sources = hostSources('.cpp');
  const names = sources.flatMap(({ text }) =>
    [...text.matchAll(/\{"([a-z0-9_]+)",\s*(?:sync|async),\s*entry::\1\b/g)].map((m) => m[1]),
  );
  const entries = new Map<string, HostEntry>();
  for (const name of names) {
    const start = new RegExp(`^void ${name}\\(CommandContext& c\\) \\{`, 'm');
    const file = sources.find(({ text }) => start.test(text));
    if (!file) throw new Error(`no entry code found for ${name}`);
    const from = file.text.search(start);
    const firstLine = file.text.slice(from, file.text.indexOf('\n', from));
    const body = firstLine.trimEnd().endsWith('}')
      ? firstLine
      : file.text.slice(from, file.text.indexOf('\n}\n', from));
    const args = new Map<string, boolean>();
    for (const m of body.matchAll(/c\.args\.(\w+)\("(\w+)"/g)) args.set(m[2], m[1].startsWith('optional_'));
    const headers = new Set([...body.matchAll(/c\.header\("([\w-]+)"\)/g)].map((m) => m[1]));
    entries.set(name, { args, headers });
  }
  const headersText = hostSources('.h')
    .map(({ text }) => text)
    .join('\n');
  const byteAnswers = new Set(
    names.filter((name) => new RegExp(`^(?:Outcome<Bytes>|Bytes) ${name}\\(`, 'm').test(headersText)),
  );
  return { entries, byteAnswers };
}

/** The members of each interface of the map file, with their types as nodes. */
function pageMaps(): {
  maps: Map<string, Map<string, ts.TypeNode>>;
  resolve: (node: ts.TypeNode) => ts.TypeNode;
} {
  const file = ts.createSourceFile(mapFile, readFileSync(mapFile, 'utf8'), ts.ScriptTarget.Latest, true);
  const aliases = new Map<string, ts.TypeNode>();
  const maps = new Map<string, Map<string, ts.TypeNode>>();
  for (const statement of file.statements) {
    if (ts.isTypeAliasDeclaration(statement)) aliases.set(statement.name.text, statement.type);
    if (!ts.isInterfaceDeclaration(statement)) continue;
    const members = new Map<string, ts.TypeNode>();
    for (const member of statement.members) {
      if (ts.isPropertySignature(member) && member.type) members.set(propertyName(member.name), member.type);
    }
    maps.set(statement.name.text, members);
  }
  // Named argument shapes (`NoArgs`, `WindowArgs`) stand for their definitions.
  const resolve = (node: ts.TypeNode): ts.TypeNode =>
    ts.isTypeReferenceNode(node) &&
    !node.typeArguments &&
    ts.isIdentifier(node.typeName) &&
    aliases.has(node.typeName.text)
      ? resolve(aliases.get(node.typeName.text)!)
      : node;
  for (const members of maps.values()) for (const [name, node] of members) members.set(name, resolve(node));
  return { maps, resolve };
}

function propertyName(name: ts.PropertyName): string {
  return ts.isIdentifier(name) || ts.isStringLiteral(name) ? name.text : name.getText();
}

/** An argument shape as a name → optional map; `Record<string, never>` is no argument at all. */
function argumentsOf(node: ts.TypeNode): Map<string, boolean> {
  if (ts.isTypeLiteralNode(node)) {
    return new Map(
      node.members
        .filter(ts.isPropertySignature)
        .map((member) => [propertyName(member.name), !!member.questionToken]),
    );
  }
  if (ts.isTypeReferenceNode(node) && node.typeName.getText() === 'Record') return new Map();
  throw new Error(`not an argument shape: ${node.getText()}`);
}

const host = hostCommands();
const { maps, resolve } = pageMaps();
const jsonCommands = maps.get('JsonCommands')!;
const byteBodies = maps.get('ByteBodyCommands')!;
const byteAnswers = maps.get('ByteAnswerCommands')!;
const programCommands = (names: Iterable<string>) => [...names].filter((name) => !name.startsWith('plugin:'));

describe('the command map mirrors the host', () => {
  test('the host table was found', () => {
    expect(host.entries.size).toBeGreaterThan(0);
  });

  test('every command of the host table is in exactly one map, and the maps name no other', () => {
    const page = [...programCommands(jsonCommands.keys()), ...byteBodies.keys(), ...byteAnswers.keys()];
    expect(page.slice().sort()).toEqual([...host.entries.keys()].sort());
  });

  test('the commands answering bytes are the ones the host answers bytes for', () => {
    expect([...byteAnswers.keys()].sort()).toEqual([...host.byteAnswers].sort());
  });

  test('each command takes the arguments its entry code reads, optional where the host reads them so', () => {
    const mismatches: string[] = [];
    const compare = (name: string, page: Map<string, boolean>) => {
      const read = host.entries.get(name)!.args;
      const want = JSON.stringify([...read].sort());
      const have = JSON.stringify([...page].sort());
      if (want !== have) mismatches.push(`${name}: the host reads ${want}, the page sends ${have}`);
    };
    for (const name of programCommands(jsonCommands.keys())) {
      const [args] = (jsonCommands.get(name) as ts.TypeReferenceNode).typeArguments!;
      compare(name, argumentsOf(resolve(args)));
    }
    for (const [name, node] of byteAnswers) compare(name, argumentsOf(node));
    for (const name of byteBodies.keys()) compare(name, new Map());
    expect(mismatches).toEqual([]);
  });

  test('each raw-body command sends the headers its entry code reads, and only those commands send headers', () => {
    const mismatches: string[] = [];
    for (const [name, entry] of host.entries) {
      const node = byteBodies.get(name);
      const headersType =
        node && ts.isTypeLiteralNode(node)
          ? node.members.find((m) => m.name?.getText() === 'headers')
          : undefined;
      const sent = new Set<string>();
      if (headersType && ts.isPropertySignature(headersType) && headersType.type) {
        const literals = ts.isUnionTypeNode(headersType.type) ? headersType.type.types : [headersType.type];
        for (const literal of literals) sent.add(literal.getText().slice(1, -1));
      }
      const want = [...entry.headers].sort().join(' ');
      const have = [...sent].sort().join(' ');
      if (want !== have)
        mismatches.push(`${name}: the host reads headers [${want}], the page sends [${have}]`);
    }
    expect(mismatches).toEqual([]);
  });
});
