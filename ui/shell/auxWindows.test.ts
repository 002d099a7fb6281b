import { expect, test } from 'vitest';
import { currentView } from './auxWindows';

test.each([
  ['', 'main'],
  ['?view=hub', 'hub'],
  ['?mode=startup&view=hub', 'hub'],
  ['?view=main', 'main'],
  ['?view=HUB', 'main'],
  ['?view=other', 'main'],
])('the query %j shows the view %s', (search, view) => {
  expect(currentView(search)).toBe(view);
});
