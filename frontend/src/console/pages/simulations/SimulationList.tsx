// The list of simulations: one row per CHID with its newest shown run, the
// deprecated toggle, each row's menu and the distribution button. Only the
// rows in view (and a few around them) are drawn, so a list of thousands of
// simulations costs what one screen of them does.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { useNavigate } from 'react-router';
import { Button } from '../../kit/Button';
import { RunStatusBadge } from '../../kit/RunStatusBadge';
import { radius } from '../../kit/radius';
import { MiddleEllipsis } from '../../kit/MiddleEllipsis';
import { useEntryHeight, useFocusedEntryDrawn } from '../../../core/windowedList';
import { Spinner } from './Placeholders';
import {
  distributionPath,
  firstOfEachChid,
  simulationCountText,
  type SimulationItem,
} from './simulationData';

export interface SimulationListProps {
  items: SimulationItem[];
  selectedId: string | undefined;
  deprecating: ReadonlySet<string>;
  onChoose: (item: SimulationItem) => void;
  onDescribe: (item: SimulationItem) => void;
  onDeprecate: (item: SimulationItem) => void;
  onRemoveFromWorkspace?: (chid: string) => void;
}

const sticky: CSSProperties = {
  position: 'sticky',
  background: 'var(--paper)',
  zIndex: 1,
  padding: '10px 14px',
};

// A row's height before the first one is measured: two lines of text and its
// padding.
const estimatedRowHeight = 49;
const rowsBeyondView = 8;
const rowKey = (item: SimulationItem) => item.id;

export function SimulationList({
  items,
  selectedId,
  deprecating,
  onChoose,
  onDescribe,
  onDeprecate,
  onRemoveFromWorkspace,
}: SimulationListProps) {
  const navigate = useNavigate();
  const [showDeprecated, setShowDeprecated] = useState(false);
  const scrollRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  // Made once per list, not at every scroll that draws other rows.
  const rows = useMemo(
    () => firstOfEachChid(showDeprecated ? items : items.filter((item) => !item.deprecated)),
    [items, showDeprecated],
  );
  const counts = useMemo(
    () => ({
      text: simulationCountText(items),
      deprecated: items.filter((item) => item.deprecated).length,
    }),
    [items],
  );
  const rowHeight = useEntryHeight(listRef, estimatedRowHeight);
  const focused = useFocusedEntryDrawn(rows, rowKey);
  const view = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: rowHeight.estimateSize,
    getItemKey: (index) => rows[index].id,
    overscan: rowsBeyondView,
    rangeExtractor: focused.rangeExtractor,
    scrollMargin: listRef.current?.offsetTop ?? 0,
  });
  useEffect(() => view.measure(), [rowHeight.entryHeight, view]);
  // The chosen row is brought into view when it is chosen (or first listed),
  // not again while the user scrolls away from it.
  const selectedIndex = useMemo(
    () => rows.findIndex((item) => item.id === selectedId),
    [rows, selectedId],
  );
  const shownSelection = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (selectedIndex < 0 || shownSelection.current === selectedId) return;
    shownSelection.current = selectedId;
    view.scrollToIndex(selectedIndex, { align: 'auto' });
  }, [selectedId, selectedIndex, view]);
  if (items.length === 0) {
    return (
      <div style={{ padding: 20, color: 'var(--ink-mute)' }}>No simulations in this workspace.</div>
    );
  }
  return (
    <div
      ref={scrollRef}
      style={{
        position: 'relative',
        display: 'flex',
        flexDirection: 'column',
        height: '100%',
        overflow: 'auto',
      }}
    >
      <div style={{ ...sticky, top: 0, borderBottom: '1px solid var(--rule-soft)' }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
          <strong data-simulation-count="" style={{ flex: 1, fontSize: 13 }}>
            {counts.text}
          </strong>
          <label style={{ fontSize: 12, color: 'var(--ink-soft)', display: 'flex', gap: 4 }}>
            <input
              type="checkbox"
              checked={showDeprecated}
              onChange={(event) => setShowDeprecated(event.target.checked)}
            />
            Show deprecated ({counts.deprecated})
          </label>
        </div>
        <div
          style={{
            display: 'flex',
            marginTop: 8,
            fontSize: 10,
            textTransform: 'uppercase',
            color: 'var(--ink-mute)',
          }}
        >
          <span style={{ flex: 1 }}>Name</span>
          <span style={{ width: 120 }}>Status</span>
        </div>
      </div>
      <div
        ref={listRef}
        role="list"
        style={{ flex: 'none', position: 'relative', height: view.getTotalSize() }}
        {...focused.focusHandlers}
      >
        {view.getVirtualItems().map(({ index, start }) => {
          const item = rows[index];
          return (
            <SimulationRow
              key={item.id}
              item={item}
              index={index}
              count={rows.length}
              top={start - view.options.scrollMargin}
              measure={view.measureElement}
              selected={item.id === selectedId}
              deprecating={deprecating.has(item.id)}
              onChoose={() => onChoose(item)}
              onDescribe={() => onDescribe(item)}
              onDeprecate={() => onDeprecate(item)}
              onRemove={
                onRemoveFromWorkspace === undefined
                  ? undefined
                  : () => onRemoveFromWorkspace(item.name)
              }
            />
          );
        })}
      </div>
      <div style={{ flex: 1 }} />
      <div style={{ ...sticky, bottom: 0, borderTop: '1px solid var(--rule-soft)' }}>
        <Button
          variant="secondary"
          size="sm"
          style={{ whiteSpace: 'normal', textAlign: 'left' }}
          onClick={() => void navigate(distributionPath(items))}
        >
          Create distribution from these simulations
        </Button>
      </div>
    </div>
  );
}

interface SimulationRowProps {
  item: SimulationItem;
  // The row's place in the whole list and its offset from the list's top.
  index: number;
  count: number;
  top: number;
  measure: (row: HTMLElement | null) => void;
  selected: boolean;
  deprecating: boolean;
  onChoose: () => void;
  onDescribe: () => void;
  onDeprecate: () => void;
  onRemove?: () => void;
}

function SimulationRow({
  item,
  index,
  count,
  top,
  measure,
  selected,
  deprecating,
  onChoose,
  onDescribe,
  onDeprecate,
  onRemove,
}: SimulationRowProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menuOpen) return;
    const closeOnOutsidePress = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('mousedown', closeOnOutsidePress);
    return () => document.removeEventListener('mousedown', closeOnOutsidePress);
  }, [menuOpen]);
  const choose = (action: () => void) => () => {
    setMenuOpen(false);
    action();
  };
  return (
    <div
      ref={measure}
      data-index={index}
      role="listitem"
      aria-setsize={count}
      aria-posinset={index + 1}
      className="menu-row"
      aria-current={selected ? 'true' : undefined}
      title={item.title !== undefined ? `${item.name} — ${item.title}` : item.name}
      tabIndex={0}
      onClick={onChoose}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onChoose();
        }
      }}
      style={{
        position: 'absolute',
        top,
        left: 0,
        right: 0,
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        padding: '8px 14px',
        cursor: 'pointer',
        borderBottom: '1px solid var(--rule-soft)',
        background: selected ? 'var(--cream-soft)' : undefined,
      }}
    >
      <div style={{ flex: 1, minWidth: 0 }}>
        {/* runs named alike differ at their ends, which stay in sight */}
        <MiddleEllipsis
          text={item.name}
          style={{
            fontFamily: 'var(--font-mono)',
            fontSize: 13,
            textDecoration: item.deprecated ? 'line-through' : undefined,
            color: item.deprecated ? 'var(--ink-mute)' : undefined,
          }}
        />
        <div
          style={{
            fontSize: 11,
            // --ink-mute is too faint to read on the chosen row's background
            color: selected ? 'var(--ink-soft)' : 'var(--ink-mute)',
            minHeight: 14,
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            whiteSpace: 'nowrap',
          }}
        >
          {item.title ?? ' '}
        </div>
      </div>
      {deprecating && <Spinner />}
      <RunStatusBadge status={item.status} />
      <div ref={menuRef} style={{ position: 'relative' }} onClick={(e) => e.stopPropagation()}>
        {!deprecating && (
          <button
            type="button"
            className="row-menu"
            aria-label={`Actions for ${item.name}`}
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            onClick={() => setMenuOpen((open) => !open)}
            style={{
              border: 'none',
              background: 'transparent',
              cursor: 'pointer',
              color: 'var(--ink-soft)',
              padding: '2px 6px',
            }}
          >
            ⋯
          </button>
        )}
        {menuOpen && (
          <div
            role="menu"
            style={{
              position: 'absolute',
              right: 0,
              top: '100%',
              zIndex: 10,
              minWidth: 180,
              padding: 4,
              background: 'var(--paper)',
              border: '1px solid var(--rule)',
              borderRadius: radius.control,
              boxShadow: '0 6px 20px rgba(0, 0, 0, 0.15)',
            }}
          >
            <MenuItem onClick={choose(onDescribe)}>
              {item.title !== undefined ? 'Edit description' : 'Set description'}
            </MenuItem>
            {onRemove !== undefined && (
              <MenuItem onClick={choose(onRemove)}>Remove from workspace</MenuItem>
            )}
            <div
              role="separator"
              style={{ height: 1, margin: '4px 0', background: 'var(--rule-soft)' }}
            />
            <MenuItem onClick={choose(onDeprecate)} colour="var(--amber-text)">
              Deprecate
            </MenuItem>
          </div>
        )}
      </div>
    </div>
  );
}

function MenuItem({
  children,
  onClick,
  colour,
}: {
  children: string;
  onClick: () => void;
  colour?: string;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onClick}
      style={{
        display: 'block',
        width: '100%',
        padding: '6px 10px',
        border: 'none',
        background: 'transparent',
        textAlign: 'left',
        fontSize: 13,
        color: colour ?? 'var(--ink)',
        cursor: 'pointer',
      }}
    >
      {children}
    </button>
  );
}
