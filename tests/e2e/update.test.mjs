// Updates in the real program against an update service of the test's own on 127.0.0.1
// (a test certificate authority the program is told to trust, a throwaway signing key):
// the check 4 seconds after start shows the notice; Help > Check for Updates… says when
// there is none; "Update and restart" runs the verified file with "--passive" and the
// program starts again in the same process.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { freshHome, scriptedDialogs, sleep, until, withApp } from './lib/app.mjs';
import { chooseMenuEntry, editorReady } from './lib/editor.mjs';

const work = mkdtempSync(join(tmpdir(), 'tessaplan-update-'));
const requests = [];
let answer = () => ({ status: 204, body: '' });
let server;
let origin;

/** A certificate authority and a certificate for 127.0.0.1 it signs, made with openssl. */
function makeCertificates() {
  const openssl = (...args) => execFileSync('openssl', args, { cwd: work, stdio: 'pipe' });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes'];
  openssl(
    'req',
    '-x509',
    ...ec,
    '-keyout',
    'ca.key',
    '-out',
    'ca.pem',
    '-days',
    '1',
    '-subj',
    '/CN=Tessaplan test CA',
    '-addext',
    'basicConstraints=critical,CA:TRUE',
    '-addext',
    'keyUsage=critical,keyCertSign',
  );
  openssl('req', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  writeFileSync(
    join(work, 'server.ext'),
    'subjectAltName=IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n',
  );
  openssl(
    'x509',
    '-req',
    '-in',
    'server.csr',
    '-CA',
    'ca.pem',
    '-CAkey',
    'ca.key',
    '-CAcreateserial',
    '-out',
    'server.pem',
    '-days',
    '1',
    '-extfile',
    'server.ext',
  );
}

/** A throwaway minisign key: the configuration's form of its public key, and a signer. */
function minisignKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32);
  const keyId = randomBytes(8);
  const b64 = (bytes) => Buffer.from(bytes).toString('base64');
  const publicFile = `untrusted comment: minisign public key\n${b64(Buffer.concat([Buffer.from('Ed'), keyId, raw]))}\n`;
  return {
    publicKey: b64(publicFile),
    sign(file, comment) {
      const digest = createHash('blake2b512').update(file).digest();
      const signature = sign(null, digest, privateKey);
      const global = sign(null, Buffer.concat([signature, Buffer.from(comment)]), privateKey);
      const text = `untrusted comment: test signature\n${b64(Buffer.concat([Buffer.from('ED'), keyId, signature]))}\ntrusted comment: ${comment}\n${b64(global)}\n`;
      return b64(text);
    },
  };
}

before(async () => {
  makeCertificates();
  server = createServer(
    { key: readFileSync(join(work, 'server.key')), cert: readFileSync(join(work, 'server.pem')) },
    (request, response) => {
      requests.push({ url: request.url, accept: request.headers.accept });
      const { status, body } = answer(request.url);
      response.writeHead(status, status === 204 ? {} : { 'content-type': 'application/json' });
      response.end(body);
    },
  );
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  origin = `https://127.0.0.1:${server.address().port}`;
});

after(async () => {
  await new Promise((done) => server.close(done));
  if (process.env.TESSAPLAN_E2E_KEEP !== '1') rmSync(work, { recursive: true, force: true });
});

function updateEnv(key, dialogs) {
  return {
    ...dialogs.env,
    LANG: 'en_US.UTF-8',
    TESSAPLAN_UPDATE_ORIGIN: origin,
    TESSAPLAN_UPDATE_CA_FILE: join(work, 'ca.pem'),
    TESSAPLAN_UPDATE_PUBKEY: key.publicKey,
  };
}

const noticeText = (session) =>
  session.execute(`const n = document.querySelector('.up-notice'); return n ? n.textContent : null;`);

test('the check at start shows the notice; the menu check says when there is none', async () => {
  const key = minisignKey();
  answer = (url) =>
    url === '/v1/update/latest.json'
      ? {
          status: 200,
          body: JSON.stringify({
            version: '9.1.0',
            notes: 'Faster pens.\nSafer saves.',
            platforms: { 'linux-x86_64': { url: `${origin}/installer`, signature: 'unused' } },
          }),
        }
      : { status: 404, body: '' };
  const home = freshHome(join(work, 'run1'));
  const dialogs = scriptedDialogs(home.root);
  await withApp({ home, extraEnv: updateEnv(key, dialogs) }, async ({ session, screenshot }) => {
    await editorReady(session);
    await until('the update notice', async () => (await noticeText(session)) !== null, 30_000);
    const text = await noticeText(session);
    assert.match(text, /Version 9\.1\.0 is available/);
    assert.match(text, /You're on version 0\.5\.3/);
    assert.match(text, /Faster pens/);
    assert.deepEqual(requests[0], { url: '/v1/update/latest.json', accept: 'application/json' });
    await screenshot('update-notice-at-start');

    // Later closes it; with nothing newer, the menu's check says so.
    await session.execute(`[...document.querySelectorAll('.up-buttons button')][0].click()`);
    await until('the notice to close', async () => (await noticeText(session)) === null, 5_000);
    answer = () => ({ status: 204, body: '' });
    dialogs.answer([{ kind: 'message', answer: true }]);
    await chooseMenuEntry(session, 3, 'Check for Updates…');
    await until('the message', async () => dialogs.asked().some((q) => q.kind === 'message'), 20_000);
    assert.equal(
      dialogs.asked().find((q) => q.kind === 'message').message,
      "You're using the latest version.",
    );
    assert.equal(await noticeText(session), null);
  });
});

test('Update and restart runs the verified installer passively and the program starts again', async () => {
  const key = minisignKey();
  const marker = join(work, 'installer-ran');
  const installer = `#!/bin/sh\nprintf '%s' "$*" > '${marker}'\n`;
  answer = (url) => {
    if (url === '/installer') return { status: 200, body: installer };
    return {
      status: 200,
      body: JSON.stringify({
        version: '9.2.0',
        platforms: {
          'linux-x86_64': {
            url: `${origin}/installer`,
            signature: key.sign(installer, 'timestamp:1\tversion:9.2.0'),
          },
        },
      }),
    };
  };
  const home = freshHome(join(work, 'run2'));
  const dialogs = scriptedDialogs(home.root);
  const socket = join(home.env.XDG_RUNTIME_DIR, 'com.mirel.tessaplan', 'instance.sock');
  await withApp({ home, extraEnv: updateEnv(key, dialogs) }, async ({ session, program, screenshot }) => {
    await editorReady(session);
    await until('the update notice', async () => (await noticeText(session)) !== null, 30_000);
    await screenshot('update-notice-before-install');
    const pid = program.pid();
    // A file's identity: the file system may give a new file the inode number of one just
    // removed (ext4 does), so the time it was made tells the restarted guard's socket apart.
    const identity = () => {
      const stat = statSync(socket, { throwIfNoEntry: false });
      return stat ? `${stat.ino}@${stat.ctimeMs}` : null;
    };
    const old = identity();
    assert.ok(old, 'the single-instance socket is there');
    await session.execute(`document.querySelector('.up-install').click()`);
    await until('the installer', () => existsSync(marker), 30_000);
    assert.equal(readFileSync(marker, 'utf8'), '--passive');
    // The same process starts the program again: the old guard's socket goes, a new one comes.
    await until('a new single-instance socket', () => ![null, old].includes(identity()), 30_000);
    await sleep(500);
    assert.ok(program.running(), 'the program runs again');
    assert.equal(program.pid(), pid);
  });
});
