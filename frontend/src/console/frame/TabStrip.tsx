// The strip of open projects and workspaces above the simulations area: the
// tabs, the list of all tabs, and the "+" panel that opens a project or a
// workspace or creates a workspace.
import {
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import type { ProjectRecord } from '../../core/projectRecord';
import type { WorkspaceItem } from '../data/workspaces';
import { projectLabel } from '../kit/format';
import { hoverStyle } from '../kit/hoverStyle';
import { Icon } from '../kit/Icon';
import { radius } from '../kit/radius';
import { sameTab, tabKey, type WorkspaceTab } from './workspaceTabList';

export const panelWidth = 300;
const panelMargin = 8;

export interface TabStripProps {
  projects: ProjectRecord[];
  workspaces: WorkspaceItem[];
  tabs: WorkspaceTab[];
  selected: WorkspaceTab | undefined;
  onSelect: (tab: WorkspaceTab) => void;
  onOpen: (tab: WorkspaceTab) => void;
  onClose: (tab: WorkspaceTab) => void;
  onReorder: (dragged: WorkspaceTab, target: WorkspaceTab) => void;
  onCreateWorkspace: (name: string) => Promise<void>;
}

export function WorkspaceIcon() {
  return <Icon drawing="workspace" />;
}

interface TabView {
  tab: WorkspaceTab;
  label: string;
  content: ReactNode;
}

function tabView(
  tab: WorkspaceTab,
  projects: ProjectRecord[],
  workspaces: WorkspaceItem[],
): TabView | undefined {
  if (tab.kind === 'workspace') {
    const workspace = workspaces.find((w) => w.id === tab.id);
    if (workspace === undefined) return undefined;
    return {
      tab,
      label: `Workspace: ${workspace.name}`,
      content: (
        <>
          <WorkspaceIcon />
          <span>{workspace.name}</span>
        </>
      ),
    };
  }
  const project = projects.find((p) => p.id === tab.id);
  if (project === undefined) return undefined;
  const title = project.title !== undefined && project.title !== '' ? project.title : undefined;
  return {
    tab,
    label: title === undefined ? project.number : `${project.number} ${title}`,
    content: (
      <>
        <span style={{ fontWeight: 600 }}>{project.number}</span>
        {title === undefined ? null : <span style={{ fontWeight: 400 }}>{title}</span>}
      </>
    ),
  };
}

// Closes a panel on a mouse press outside the given boxes, and on Escape.
function usePanelDismiss(
  open: boolean,
  boxes: RefObject<HTMLElement | null>[],
  onDismiss: () => void,
): void {
  const latest = useRef({ boxes, onDismiss });
  useEffect(() => {
    latest.current = { boxes, onDismiss };
  });
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      const { boxes: current, onDismiss: close } = latest.current;
      if (!current.some((box) => box.current?.contains(target))) close();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') latest.current.onDismiss();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);
}

// A panel opens at its button's left edge, or at its right edge when the
// panel would come too close to the window's right edge.
export function panelPlacement(buttonLeft: number, buttonRight: number, windowWidth: number) {
  return buttonLeft + panelWidth > windowWidth - panelMargin
    ? { right: windowWidth - buttonRight }
    : { left: buttonLeft };
}

function CloseButton({ label, onClose }: { label: string; onClose: () => void }) {
  const look = hoverStyle(
    { bg: 'var(--cream-deep)' },
    {
      display: 'inline-flex',
      alignItems: 'center',
      justifyContent: 'center',
      width: 18,
      height: 18,
      border: 'none',
      borderRadius: radius.small,
      background: 'transparent',
      color: 'var(--ink-mute)',
      cursor: 'pointer',
      fontSize: 11,
      flexShrink: 0,
    },
  );
  return (
    <button
      type="button"
      title="Close tab"
      aria-label={`Close ${label}`}
      onClick={(event) => {
        event.stopPropagation();
        onClose();
      }}
      className={look.className}
      style={look.style}
    >
      <Icon drawing="cross" />
    </button>
  );
}

const stripButton: CSSProperties = {
  display: 'inline-flex',
  alignItems: 'center',
  justifyContent: 'center',
  height: 28,
  minWidth: 28,
  padding: '0 6px',
  border: '1px solid var(--rule)',
  borderRadius: radius.control,
  background: 'var(--paper)',
  color: 'var(--ink-soft)',
  cursor: 'pointer',
  flexShrink: 0,
};

const panelStyle: CSSProperties = {
  position: 'fixed',
  width: panelWidth,
  zIndex: 50,
  background: 'var(--paper)',
  border: '1px solid var(--rule)',
  borderRadius: radius.container,
  boxShadow: '0 10px 28px var(--shadow-strong)',
  overflowY: 'auto',
};

const sectionHeading: CSSProperties = {
  padding: '10px 12px 4px',
  fontFamily: 'var(--font-mono)',
  fontSize: 10,
  letterSpacing: '0.1em',
  textTransform: 'uppercase',
  color: 'var(--ink-mute)',
};

const fieldStyle: CSSProperties = {
  padding: '6px 8px',
  border: '1px solid var(--rule)',
  borderRadius: radius.control,
  background: 'var(--paper)',
  color: 'var(--ink)',
  fontSize: 13,
};

const emptyNote: CSSProperties = { padding: '6px 12px', fontSize: 12.5, color: 'var(--ink-mute)' };

function Choice({ children, onChoose }: { children: ReactNode; onChoose: () => void }) {
  const look = hoverStyle(
    { bg: 'var(--cream-soft)' },
    {
      display: 'flex',
      alignItems: 'center',
      gap: 6,
      width: '100%',
      padding: '6px 12px',
      border: 'none',
      background: 'transparent',
      color: 'var(--ink)',
      fontSize: 13,
      textAlign: 'left',
      cursor: 'pointer',
    },
  );
  return (
    <button type="button" onClick={onChoose} className={look.className} style={look.style}>
      {children}
    </button>
  );
}

// A section of the "+" panel: its choices, or a note when there are none.
function ChoiceSection({
  heading,
  note,
  choices,
}: {
  heading: string;
  note: string;
  choices: { key: string; content: ReactNode; onChoose: () => void }[];
}) {
  return (
    <>
      <div style={sectionHeading}>{heading}</div>
      {choices.length === 0 ? (
        <div style={emptyNote}>{note}</div>
      ) : (
        choices.map((choice) => (
          <Choice key={choice.key} onChoose={choice.onChoose}>
            {choice.content}
          </Choice>
        ))
      )}
    </>
  );
}

function anchorOf(button: HTMLElement | null): { top: number; left?: number; right?: number } {
  if (button === null) return { top: 0, left: 0 };
  const box = button.getBoundingClientRect();
  return { top: box.bottom + 4, ...panelPlacement(box.left, box.right, window.innerWidth) };
}

export function TabStrip({
  projects,
  workspaces,
  tabs,
  selected,
  onSelect,
  onOpen,
  onClose,
  onReorder,
  onCreateWorkspace,
}: TabStripProps) {
  const views = tabs
    .map((tab) => tabView(tab, projects, workspaces))
    .filter((view): view is TabView => view !== undefined);

  const [dragged, setDragged] = useState<WorkspaceTab | undefined>(undefined);
  const [listOpen, setListOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState('');
  const [creating, setCreating] = useState(false);
  const [createFailed, setCreateFailed] = useState(false);

  const selectedRef = useRef<HTMLDivElement>(null);
  const listButton = useRef<HTMLButtonElement>(null);
  const listPanel = useRef<HTMLDivElement>(null);
  const addButton = useRef<HTMLButtonElement>(null);
  const addPanel = useRef<HTMLDivElement>(null);

  // The route may select a tab before the tab list or its project holds it:
  // the tab is brought into view once it is drawn.
  const selectedKey = selected === undefined ? undefined : tabKey(selected);
  const selectedDrawn = views.some((view) => sameTab(view.tab, selected));
  useEffect(() => {
    if (selectedKey === undefined || !selectedDrawn) return;
    selectedRef.current?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [selectedKey, selectedDrawn]);

  const closeAdd = () => {
    setAddOpen(false);
    setSearch('');
    setNaming(false);
    setName('');
    setCreateFailed(false);
  };
  usePanelDismiss(listOpen, [listButton, listPanel], () => setListOpen(false));
  usePanelDismiss(addOpen, [addButton, addPanel], closeAdd);

  const isOpen = (tab: WorkspaceTab) => tabs.some((t) => sameTab(t, tab));
  const query = search.trim().toLowerCase();
  const closedWorkspaces = workspaces.filter((w) => !isOpen({ kind: 'workspace', id: w.id }));
  const matchingWorkspaces = closedWorkspaces.filter((w) => w.name.toLowerCase().includes(query));
  const closedProjects = projects.filter((p) => !isOpen({ kind: 'project', id: p.id }));
  const matchingProjects = closedProjects.filter((p) =>
    projectLabel(p.title, p.number).toLowerCase().includes(query),
  );

  const workspacesNote =
    query !== ''
      ? 'No workspaces found'
      : workspaces.length === 0
        ? 'No workspaces yet'
        : 'Every workspace is already open';
  const projectsNote = query !== '' ? 'No projects found' : 'Every project is already open';

  const choose = (tab: WorkspaceTab) => {
    onOpen(tab);
    closeAdd();
  };

  const create = () => {
    const trimmed = name.trim();
    if (trimmed === '' || creating) return;
    setCreating(true);
    setCreateFailed(false);
    onCreateWorkspace(trimmed).then(
      () => {
        setCreating(false);
        closeAdd();
      },
      (error: unknown) => {
        console.error('Failed to create workspace', error);
        setCreating(false);
        setCreateFailed(true);
      },
    );
  };

  const onNameKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') create();
    if (event.key === 'Escape') {
      // leaves the naming only; the next Escape closes the panel
      event.stopPropagation();
      setNaming(false);
      setCreateFailed(false);
    }
  };

  const tabButton = (view: TabView, inList: boolean) => {
    const isSelected = sameTab(view.tab, selected);
    const key = tabKey(view.tab);
    const look = hoverStyle(isSelected ? null : { bg: 'var(--cream-soft)' }, {
      display: 'flex',
      alignItems: 'center',
      gap: 6,
      height: inList ? 32 : 30,
      padding: inList ? '0 8px 0 12px' : '0 6px 0 10px',
      border: `1px solid ${isSelected ? 'var(--teal)' : inList ? 'transparent' : 'var(--rule)'}`,
      borderRadius: radius.control,
      background: isSelected
        ? 'color-mix(in srgb, var(--teal) 10%, transparent)'
        : inList
          ? 'transparent'
          : 'var(--paper)',
      color: isSelected ? 'var(--teal)' : 'var(--ink-soft)',
      fontSize: 12.5,
      whiteSpace: 'nowrap',
      cursor: 'pointer',
      flexShrink: 0,
      maxWidth: inList ? undefined : 260,
      opacity: !inList && sameTab(dragged, view.tab) ? 0.5 : 1,
    });
    return (
      <div
        key={key}
        ref={!inList && isSelected ? selectedRef : undefined}
        role={inList ? 'option' : 'tab'}
        aria-selected={isSelected}
        tabIndex={0}
        title={view.label}
        draggable={!inList}
        onClick={() => {
          onSelect(view.tab);
          if (inList) setListOpen(false);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            onSelect(view.tab);
            if (inList) setListOpen(false);
          }
        }}
        onDragStart={inList ? undefined : () => setDragged(view.tab)}
        onDragEnd={inList ? undefined : () => setDragged(undefined)}
        onDragOver={inList ? undefined : (event) => event.preventDefault()}
        onDrop={
          inList
            ? undefined
            : (event) => {
                event.preventDefault();
                if (dragged !== undefined) onReorder(dragged, view.tab);
                setDragged(undefined);
              }
        }
        className={look.className}
        style={look.style}
      >
        <span
          style={{
            display: 'inline-flex',
            alignItems: 'center',
            gap: 6,
            overflow: 'hidden',
            textOverflow: 'ellipsis',
            flex: 1,
          }}
        >
          {view.content}
        </span>
        <CloseButton label={view.label} onClose={() => onClose(view.tab)} />
      </div>
    );
  };

  const listAnchor = listOpen ? anchorOf(listButton.current) : undefined;
  const addAnchor = addOpen ? anchorOf(addButton.current) : undefined;
  const plus = hoverStyle({ bg: 'var(--cream-soft)' }, stripButton);

  return (
    <div
      style={{
        height: 44,
        flexShrink: 0,
        display: 'flex',
        alignItems: 'center',
        gap: 8,
        padding: '0 12px 0 16px',
        borderBottom: '1px solid var(--rule)',
        background: 'var(--cream)',
      }}
    >
      <span
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 10,
          letterSpacing: '0.1em',
          textTransform: 'uppercase',
          color: 'var(--ink-mute)',
          flexShrink: 0,
        }}
      >
        Simulations
      </span>
      <div
        role="tablist"
        aria-label="Open projects and workspaces"
        style={{
          display: 'flex',
          alignItems: 'center',
          gap: 6,
          overflowX: 'auto',
          minWidth: 0,
          flex: '0 1 auto',
          scrollbarWidth: 'none',
        }}
      >
        {views.map((view) => tabButton(view, false))}
      </div>
      {views.length > 0 ? (
        <button
          ref={listButton}
          type="button"
          title="List all tabs"
          aria-label="List all tabs"
          aria-expanded={listOpen}
          onClick={() => setListOpen((was) => !was)}
          className={plus.className}
          style={plus.style}
        >
          <Icon drawing="chevronDown" />
        </button>
      ) : null}
      <button
        ref={addButton}
        type="button"
        title="Open a project or workspace"
        aria-label="Open a project or workspace"
        aria-expanded={addOpen}
        onClick={() => (addOpen ? closeAdd() : setAddOpen(true))}
        className={plus.className}
        style={{ ...plus.style, fontSize: 16 }}
      >
        +
      </button>
      {listAnchor !== undefined ? (
        <div
          ref={listPanel}
          role="listbox"
          aria-label="Open tabs"
          style={{
            ...panelStyle,
            ...listAnchor,
            maxHeight: 'min(420px, 70vh)',
            padding: 4,
            display: 'flex',
            flexDirection: 'column',
            gap: 2,
          }}
        >
          {views.map((view) => tabButton(view, true))}
        </div>
      ) : null}
      {addAnchor !== undefined ? (
        <div
          ref={addPanel}
          role="dialog"
          aria-label="Open a project or workspace"
          style={{ ...panelStyle, ...addAnchor, maxHeight: 'min(520px, 80vh)' }}
        >
          <div style={{ padding: 8, borderBottom: '1px solid var(--rule-soft)' }}>
            <input
              autoFocus
              type="search"
              placeholder="Search projects/workspaces…"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              style={{ ...fieldStyle, width: '100%' }}
            />
          </div>
          <ChoiceSection
            heading="Workspaces"
            note={workspacesNote}
            choices={matchingWorkspaces.map((w) => ({
              key: w.id,
              content: (
                <>
                  <WorkspaceIcon />
                  <span>{w.name}</span>
                </>
              ),
              onChoose: () => choose({ kind: 'workspace', id: w.id }),
            }))}
          />
          <ChoiceSection
            heading="Projects"
            note={projectsNote}
            choices={matchingProjects.map((p) => ({
              key: p.id,
              content: projectLabel(p.title, p.number),
              onChoose: () => choose({ kind: 'project', id: p.id }),
            }))}
          />
          <div style={{ padding: 8, borderTop: '1px solid var(--rule-soft)', marginTop: 6 }}>
            {naming ? (
              <div style={{ display: 'flex', gap: 6 }}>
                <input
                  autoFocus
                  placeholder="Workspace name"
                  maxLength={200}
                  value={name}
                  onChange={(event) => setName(event.target.value)}
                  onKeyDown={onNameKey}
                  style={{ ...fieldStyle, flex: 1, minWidth: 0 }}
                />
                <button
                  type="button"
                  disabled={creating || name.trim() === ''}
                  onClick={create}
                  style={{
                    ...stripButton,
                    padding: '0 10px',
                    background: 'var(--teal-fill)',
                    borderColor: 'var(--teal-fill)',
                    color: 'var(--on-fill)',
                    opacity: creating || name.trim() === '' ? 0.5 : 1,
                    cursor: creating || name.trim() === '' ? 'default' : 'pointer',
                  }}
                >
                  {creating ? 'Creating…' : 'Create'}
                </button>
              </div>
            ) : (
              <Choice
                onChoose={() => {
                  setName(search.trim().slice(0, 200));
                  setNaming(true);
                }}
              >
                New workspace
              </Choice>
            )}
            {createFailed ? (
              <div role="alert" style={{ ...emptyNote, color: 'var(--failed-text)' }}>
                Couldn't create the workspace
              </div>
            ) : null}
          </div>
        </div>
      ) : null}
    </div>
  );
}
