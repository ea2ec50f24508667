import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { matchingProjects, ProjectPicker, type PickableProject } from './ProjectPicker';

afterEach(cleanup);

const projects: PickableProject[] = [
  { number: '10042', title: 'Mt Lofty Bushfire Study' },
  { number: '7', title: null },
  { number: '10077', title: 'Harbour Tunnel' },
  { number: 'TUN-2', title: 'tunnel smoke' },
];

function Picker(props: Partial<Parameters<typeof ProjectPicker>[0]> & { initial?: string }) {
  const [value, setValue] = useState(props.initial);
  return (
    <ProjectPicker
      projects={projects}
      value={value}
      {...props}
      onChange={(number) => {
        setValue(number);
        props.onChange?.(number);
      }}
    />
  );
}

const field = () => screen.getByRole('combobox') as HTMLInputElement;
const options = () => screen.queryAllByRole('option').map((option) => option.textContent);

describe('matchingProjects', () => {
  it.each([
    ['', ['10042', '7', '10077', 'TUN-2']],
    ['  TUNNEL ', ['10077', 'TUN-2']],
    ['(7)', []],
    ['7', ['7', '10077']],
    ['study (100', ['10042']],
    ['nothing like it', []],
  ])('%j matches %j', (query, numbers) => {
    expect(matchingProjects(projects, query).map((project) => project.number)).toEqual(numbers);
  });
});

describe('ProjectPicker', () => {
  it('shows the chosen project until focused, then an empty query with every project', () => {
    render(<Picker initial="10077" />);
    expect(field().value).toBe('Harbour Tunnel (10077)');
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.focus(field());
    expect(field().value).toBe('');
    expect(options()).toEqual([
      'Mt Lofty Bushfire Study (10042)',
      '7',
      'Harbour Tunnel (10077)',
      'tunnel smoke (TUN-2)',
    ]);
    const selected = screen.getByRole('option', { selected: true });
    expect(selected.textContent).toBe('Harbour Tunnel (10077)');
    expect(selected.style.fontWeight).toBe('700');
  });

  it('filters as the user types and chooses the first match on Enter', () => {
    const onChange = vi.fn();
    render(<Picker onChange={onChange} />);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: 'tunnel' } });
    expect(options()).toEqual(['Harbour Tunnel (10077)', 'tunnel smoke (TUN-2)']);
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(onChange).toHaveBeenCalledWith('10077');
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(field().value).toBe('Harbour Tunnel (10077)');
  });

  it('says when nothing matches, and Enter then chooses nothing', () => {
    const onChange = vi.fn();
    render(<Picker onChange={onChange} />);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: 'zzz' } });
    expect(screen.getByRole('listbox').textContent).toBe('No projects found');
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole('listbox')).toBeTruthy();
  });

  it('chooses a clicked option and forgets the query', () => {
    const onChange = vi.fn();
    render(<Picker onChange={onChange} />);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: 'lofty' } });
    fireEvent.click(screen.getByRole('option', { name: 'Mt Lofty Bushfire Study (10042)' }));
    expect(onChange).toHaveBeenCalledWith('10042');
    expect(field().value).toBe('Mt Lofty Bushfire Study (10042)');
    fireEvent.change(field(), { target: { value: '' } });
    expect(options()).toHaveLength(4);
  });

  it('closes on Escape without letting the key reach outer handlers', () => {
    const outer = vi.fn();
    const onDocument = vi.fn();
    document.addEventListener('keydown', onDocument);
    render(
      <div onKeyDown={outer}>
        <Picker initial="7" />
      </div>,
    );
    fireEvent.focus(field());
    fireEvent.keyDown(field(), { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(field().value).toBe('7');
    expect(outer).not.toHaveBeenCalled();
    expect(onDocument).not.toHaveBeenCalled();
    // Closed, the key is the outer handlers' again.
    fireEvent.keyDown(field(), { key: 'Escape' });
    expect(outer).toHaveBeenCalledTimes(1);
    expect(onDocument).toHaveBeenCalledTimes(1);
    document.removeEventListener('keydown', onDocument);
  });

  it('closes on a mouse press outside, not on one inside', () => {
    render(
      <div>
        <button type="button">elsewhere</button>
        <Picker />
      </div>,
    );
    fireEvent.focus(field());
    fireEvent.mouseDown(screen.getByRole('listbox'));
    expect(screen.getByRole('listbox')).toBeTruthy();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'elsewhere' }));
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it.each([
    ['no projects', { projects: [] }, true, 'No projects to choose from'],
    [
      'no projects, own text',
      { projects: [], emptyPlaceholder: 'Every project is included' },
      true,
      'Every project is included',
    ],
    ['disabled', { disabled: true }, true, 'Search projects…'],
    ['own placeholder', { placeholder: 'Move simulation to…' }, false, 'Move simulation to…'],
  ])('%s', (_name, props, disabled, placeholder) => {
    render(<Picker {...props} />);
    expect(field().disabled).toBe(disabled);
    expect(field().placeholder).toBe(placeholder);
  });

  it('closes the list when the field turns disabled, and keeps it closed when enabled again', () => {
    const onChange = vi.fn();
    const { rerender } = render(<ProjectPicker projects={projects} onChange={onChange} />);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: 'tun' } });
    rerender(<ProjectPicker projects={projects} onChange={onChange} disabled />);
    expect(screen.queryByRole('listbox')).toBeNull();
    rerender(<ProjectPicker projects={projects} onChange={onChange} />);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(field().value).toBe('');
  });

  it('opens at once when asked to take the focus', () => {
    render(<Picker autoFocus />);
    expect(document.activeElement).toBe(field());
    expect(options()).toHaveLength(4);
  });
});
