// A project's title with its number in brackets, or the number alone.
const mono = { fontFamily: 'var(--font-mono)' };

export function ProjectNameLabel({
  title,
  number,
}: {
  title?: string | null;
  number?: string | null;
}) {
  const hasNumber = number !== undefined && number !== null && number !== '';
  if (title) {
    if (!hasNumber) return <span>{title}</span>;
    return (
      <span>
        {title} (<span style={mono}>{number}</span>)
      </span>
    );
  }
  return hasNumber ? <span style={mono}>{number}</span> : <span>—</span>;
}
