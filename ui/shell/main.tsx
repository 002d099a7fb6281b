// The page's code: the UUID fallback is its first statement, before any component can ask for an id.
import { bootstrap } from './bootstrap';
import { installRandomUuidFallback } from './uuidFallback';

installRandomUuidFallback(globalThis.crypto);
bootstrap();
