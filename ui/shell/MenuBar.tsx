// The editor's menu bar, drawn by the page: drop-down menus with nested submenus, the view
// switcher, and panels that keep every drop-down 4 px inside the window.

import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import './menu.css';

export interface MenuEntry {
  label: string;
  hint?: string;
  onClick?: () => void;
  disabled?: boolean;
  separatorBefore?: boolean;
  submenu?: MenuEntry[];
}

export interface MenuDef {
  label: string;
  items: MenuEntry[];
}

export interface ViewSwitcher {
  current: string;
  options: { id: string; label: string }[];
  onSelect: (id: string) => void;
}

const edgeGap = 4;
const switcherMarker = '\u0000view-switcher';

/** A drop-down surface that shifts itself left when it would pass the window's right edge. */
function DropPanel({ className, children }: { className: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.style.transform = '';
    const excess = el.getBoundingClientRect().right - (window.innerWidth - edgeGap);
    if (excess > 0) el.style.transform = `translateX(${-excess}px)`;
  });
  return (
    <div ref={ref} className={className} onClick={(e) => e.stopPropagation()}>
      {children}
    </div>
  );
}

function EntryList({ items, close }: { items: MenuEntry[]; close: () => void }) {
  return (
    <>
      {items.map((entry, i) => (
        <div key={i}>
          {entry.separatorBefore && <div className="mb-sep" />}
          <MenuItem entry={entry} close={close} />
        </div>
      ))}
    </>
  );
}

/** One entry: a button that closes the drop-down and then acts, or the opener of a submenu. */
export function MenuItem({ entry, close }: { entry: MenuEntry; close: () => void }) {
  const [open, setOpen] = useState(false);
  if (entry.submenu) {
    const shown = open && !entry.disabled;
    return (
      <div className="mb-sub" onMouseEnter={() => setOpen(true)} onMouseLeave={() => setOpen(false)}>
        <button
          type="button"
          className={shown ? 'mb-entry open' : 'mb-entry'}
          disabled={entry.disabled}
          onClick={() => setOpen((o) => !o)}
        >
          <span>{entry.label}</span>
          <span className="mb-arrow">▸</span>
        </button>
        {shown && (
          <DropPanel className="mb-drop mb-subdrop">
            <EntryList items={entry.submenu} close={close} />
          </DropPanel>
        )}
      </div>
    );
  }
  return (
    <button
      type="button"
      className="mb-entry"
      disabled={entry.disabled}
      onClick={() => {
        close();
        entry.onClick?.();
      }}
    >
      <span>{entry.label}</span>
      {entry.hint && <span className="mb-hint">{entry.hint}</span>}
    </button>
  );
}

function Chevron() {
  return (
    <svg className="mb-chevron" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M4.5 6.5L8 10l3.5-3.5" />
    </svg>
  );
}

// Stops the click that ends the press which closed a menu; the next press clears the watch.
function swallowNextClick(): void {
  const stop = (e: Event) => {
    e.stopPropagation();
    e.preventDefault();
    done();
  };
  const done = () => {
    window.removeEventListener('click', stop, true);
    window.removeEventListener('pointerdown', done, true);
  };
  window.addEventListener('click', stop, true);
  // Registered after this press has passed, so only a later press clears it.
  setTimeout(() => window.addEventListener('pointerdown', done, true), 0);
}

/** The bar: title, menus in order, the view switcher, and content pushed to the right end. */
export function MenuBar({
  menus,
  tabSwitcher,
  right,
}: {
  menus: MenuDef[];
  tabSwitcher?: ViewSwitcher;
  right?: ReactNode;
}) {
  const [openMenu, setOpenMenu] = useState<string | null>(null);
  const close = () => setOpenMenu(null);
  const barRef = useRef<HTMLDivElement>(null);

  // A press outside the bar while a menu is open only closes the menu: it never reaches what
  // lies under it, so it cannot draw on the sheet, select a row or press a button.
  useEffect(() => {
    if (openMenu === null) return;
    const outside = (e: Event) => !(e.target instanceof Node && barRef.current?.contains(e.target));
    const onPointerDown = (e: PointerEvent) => {
      if (!outside(e)) return;
      e.stopPropagation();
      e.preventDefault();
      swallowNextClick();
      setOpenMenu(null);
    };
    const onWindowClick = () => setOpenMenu(null);
    window.addEventListener('pointerdown', onPointerDown, true);
    window.addEventListener('click', onWindowClick);
    return () => {
      window.removeEventListener('pointerdown', onPointerDown, true);
      window.removeEventListener('click', onWindowClick);
    };
  }, [openMenu]);

  const labelProps = (id: string) => ({
    onClick: (e: React.MouseEvent) => {
      e.stopPropagation();
      setOpenMenu((cur) => (cur === id ? null : id));
    },
    onMouseEnter: () => setOpenMenu((cur) => (cur !== null && cur !== id ? id : cur)),
  });

  const current = tabSwitcher?.options.find((o) => o.id === tabSwitcher.current);
  return (
    <div ref={barRef} className="mb-bar" role="menubar">
      <span className="mb-title">Tessaplan</span>
      {menus.map((menu) => (
        <div key={menu.label} className="mb-menu">
          <button
            type="button"
            className={openMenu === menu.label ? 'mb-label open' : 'mb-label'}
            {...labelProps(menu.label)}
          >
            {menu.label}
          </button>
          {openMenu === menu.label && (
            <DropPanel className="mb-drop">
              <EntryList items={menu.items} close={close} />
            </DropPanel>
          )}
        </div>
      ))}
      {tabSwitcher && (
        <div className="mb-menu mb-switcher">
          <button
            type="button"
            className={openMenu === switcherMarker ? 'mb-label open' : 'mb-label'}
            {...labelProps(switcherMarker)}
          >
            <span>{current?.label ?? ''}</span>
            <Chevron />
          </button>
          {openMenu === switcherMarker && (
            <DropPanel className="mb-drop">
              {tabSwitcher.options.map((option) => (
                <button
                  key={option.id}
                  type="button"
                  className="mb-entry"
                  onClick={() => {
                    close();
                    tabSwitcher.onSelect(option.id);
                  }}
                >
                  <span>{option.label}</span>
                  {option.id === tabSwitcher.current && <span className="mb-check">✓</span>}
                </button>
              ))}
            </DropPanel>
          )}
        </div>
      )}
      {right !== undefined && <div className="mb-right">{right}</div>}
    </div>
  );
}
