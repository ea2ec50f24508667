// A search field that picks one project by its number.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { projectLabel } from './format';
import { hoverStyle } from './hoverStyle';
import { radius } from './radius';

export interface PickableProject {
  number: string;
  title?: string | null;
}

export interface ProjectPickerProps {
  projects: readonly PickableProject[];
  value?: string | null;
  onChange: (number: string) => void;
  placeholder?: string;
  emptyPlaceholder?: string;
  disabled?: boolean;
  autoFocus?: boolean;
  // The open list takes its place below the field instead of lying over
  // what follows (in a dialog, its own buttons).
  inline?: boolean;
}

// The room of an inline list: its height at most, with its space above. It
// is kept while the list is closed, so that what follows (a dialog's
// buttons) stays where it was when a project is chosen.
const listRoom = 204;

function labelOf(project: PickableProject): string {
  return projectLabel(project.title, project.number);
}

export function matchingProjects(
  projects: readonly PickableProject[],
  query: string,
): PickableProject[] {
  const needle = query.trim().toLowerCase();
  return projects.filter((project) => labelOf(project).toLowerCase().includes(needle));
}

export function ProjectPicker({
  projects,
  value,
  onChange,
  placeholder = 'Search projects…',
  emptyPlaceholder = 'No projects to choose from',
  disabled = false,
  autoFocus = false,
  inline = false,
}: ProjectPickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const pickerRef = useRef<HTMLDivElement>(null);
  const listId = useId();

  const noProjects = projects.length === 0;
  const fieldDisabled = disabled || noProjects;
  // A field that turns disabled while the list is open closes the list.
  if (fieldDisabled && open) setOpen(false);

  useEffect(() => {
    if (!open) return;
    function closeOnOutsidePress(event: MouseEvent) {
      if (!pickerRef.current?.contains(event.target as Node)) setOpen(false);
    }
    document.addEventListener('mousedown', closeOnOutsidePress);
    return () => document.removeEventListener('mousedown', closeOnOutsidePress);
  }, [open]);

  const current = projects.find((project) => project.number === value);
  const matches = open ? matchingProjects(projects, query) : [];

  function choose(project: PickableProject) {
    onChange(project.number);
    setQuery('');
    setOpen(false);
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (!open) return;
    if (event.key === 'Enter' && matches.length > 0) {
      event.preventDefault();
      choose(matches[0]);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    }
  }

  const list = open && (
    <ul
      id={listId}
      role="listbox"
      style={{
        ...(inline
          ? { position: 'static', marginTop: 4 }
          : { position: 'absolute', top: 'calc(100% + 4px)', left: 0, right: 0, zIndex: 20 }),
        maxHeight: 200,
        overflowY: 'auto',
        listStyle: 'none',
        padding: 4,
        background: 'var(--paper)',
        border: '1px solid var(--rule)',
        borderRadius: radius.control,
        boxShadow: '0 8px 24px -8px var(--shadow)',
      }}
    >
      {matches.length === 0 ? (
        <li style={{ padding: '8px 10px', fontSize: 13, color: 'var(--ink-mute)' }}>
          No projects found
        </li>
      ) : (
        matches.map((project) => {
          const selected = project.number === value;
          const hover = hoverStyle(
            { bg: 'var(--cream-soft)' },
            {
              padding: '7px 10px',
              fontSize: 13,
              cursor: 'pointer',
              borderRadius: radius.small,
              fontWeight: selected ? 700 : 400,
              color: selected ? 'var(--teal)' : 'var(--ink)',
              background: selected ? 'var(--cream)' : 'transparent',
            },
          );
          return (
            <li
              key={project.number}
              role="option"
              aria-selected={selected}
              className={hover.className}
              style={hover.style}
              onClick={() => choose(project)}
            >
              {labelOf(project)}
            </li>
          );
        })
      )}
    </ul>
  );

  return (
    <div ref={pickerRef} style={{ position: 'relative' }}>
      <input
        type="text"
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        value={open ? query : current !== undefined ? labelOf(current) : ''}
        placeholder={noProjects ? emptyPlaceholder : placeholder}
        disabled={fieldDisabled}
        autoFocus={autoFocus}
        onFocus={() => {
          setQuery('');
          setOpen(true);
        }}
        onChange={(event) => {
          setQuery(event.target.value);
          setOpen(true);
        }}
        onKeyDown={onKeyDown}
        style={{
          width: '100%',
          padding: '8px 12px',
          fontSize: 13,
          color: 'var(--ink)',
          background: 'var(--paper)',
          border: '1px solid var(--rule)',
          borderRadius: radius.control,
          opacity: fieldDisabled ? 0.6 : 1,
        }}
      />
      {inline ? (
        // (its own formatting context: the list's margin stays inside it)
        <div style={{ height: listRoom, display: 'flow-root' }}>{list}</div>
      ) : (
        list
      )}
    </div>
  );
}
