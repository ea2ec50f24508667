// Every piece of the console kit on one page, for the browser check of the
// stylesheet (themes, narrow windows, hover) and for looking at. The query
// chooses the theme (?theme=dark) and opens the dialog (?dialog=1).
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { HashRouter } from 'react-router';
import { Breadcrumb } from '../../../src/console/kit/Breadcrumb';
import { Button, type ButtonSize, type ButtonVariant } from '../../../src/console/kit/Button';
import { ConfirmDialog } from '../../../src/console/kit/ConfirmDialog';
import { mountConsoleStylesheet } from '../../../src/console/kit/consoleStylesheet';
import { formatMoney, projectLabel } from '../../../src/console/kit/format';
import { formatBytes } from '../../../src/console/kit/formatBytes';
import { hoverStyle } from '../../../src/console/kit/hoverStyle';
import { Icon, iconDrawings } from '../../../src/console/kit/Icon';
import { InfoRow } from '../../../src/console/kit/InfoRow';
import { PageHeader } from '../../../src/console/kit/PageHeader';
import { Panel } from '../../../src/console/kit/Panel';
import { ProductLogo } from '../../../src/console/kit/ProductLogo';
import { ProjectPicker } from '../../../src/console/kit/ProjectPicker';
import { StatusBadge } from '../../../src/console/kit/StatusBadge';
import { useIsNarrow } from '../../../src/console/kit/useIsNarrow';

const query = new URLSearchParams(location.search);
if (query.get('theme') === 'dark') document.documentElement.dataset.theme = 'dark';

const variants: ButtonVariant[] = ['primary', 'secondary', 'ghost', 'warning', 'danger'];
const sizes: ButtonSize[] = ['sm', 'md', 'lg'];
const projects = [
  { number: '10042', title: 'Mt Lofty Bushfire Study' },
  { number: '10077', title: 'Harbour Tunnel' },
  { number: '7', title: null },
];
const rows = [
  { number: '10042', title: 'Mt Lofty Bushfire Study', running: 2, spend: 1234.5, bytes: 1536000 },
  { number: '7', title: null, running: 0, spend: 0, bytes: 150 * 1024 * 1024 },
];

const tile = {
  padding: 12,
  background: 'var(--paper)',
  border: '1px solid var(--rule)',
  borderRadius: 8,
};

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="page-gutter" style={{ padding: '16px 32px' }}>
      <h3
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 10,
          letterSpacing: '0.1em',
          textTransform: 'uppercase',
          color: 'var(--ink-mute)',
          marginBottom: 8,
        }}
      >
        {title}
      </h3>
      {children}
    </section>
  );
}

function Gallery() {
  const narrow = useIsNarrow();
  const [project, setProject] = useState<string>('10077');
  const [dialog, setDialog] = useState(query.get('dialog') === '1');
  const link = hoverStyle(
    { underline: true, color: 'var(--teal)' },
    { color: 'var(--ink-soft)', textDecoration: 'none' },
  );
  return (
    <main className="page" style={{ minHeight: '100%', paddingBottom: 40 }}>
      <PageHeader
        title="Console kit"
        subtitle={`Every component, ${narrow ? 'narrow' : 'wide'} window`}
        breadcrumb={<Breadcrumb label="Projects & Planning" to="/projects" />}
        actions={
          <>
            <Button variant="secondary">Export</Button>
            <Button onClick={() => setDialog(true)}>
              <Icon drawing="newSimulation" /> New simulation
            </Button>
          </>
        }
      />
      <Section title="Buttons">
        <div style={{ display: 'grid', gap: 8 }}>
          {sizes.map((size) => (
            <div key={size} style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
              {variants.map((variant) => (
                <Button key={variant} variant={variant} size={size}>
                  {variant} {size}
                </Button>
              ))}
              <Button size={size} disabled>
                disabled
              </Button>
            </div>
          ))}
        </div>
      </Section>
      <Section title="Status badges">
        <div style={{ display: 'flex', gap: 8, flexWrap: 'wrap' }}>
          {['complete', 'running', 'queued', 'processing', 'failed', 'draft', 'archived'].map(
            (status) => (
              <StatusBadge key={status} status={status} />
            ),
          )}
        </div>
      </Section>
      <Section title="Icons and logo">
        <div
          style={{ display: 'flex', gap: 14, flexWrap: 'wrap', fontSize: 20, alignItems: 'center' }}
        >
          <ProductLogo size={48} />
          <ProductLogo />
          {iconDrawings.map((drawing) => (
            <span key={drawing} title={drawing} style={{ color: 'var(--ink-soft)' }}>
              <Icon drawing={drawing} />
            </span>
          ))}
        </div>
      </Section>
      <Section title="Panel, info rows and picker">
        <div
          style={{
            display: 'grid',
            gap: 16,
            gridTemplateColumns: 'repeat(auto-fit, minmax(280px, 1fr))',
          }}
        >
          <Panel title="Account" meta="3 fields">
            <InfoRow label="Name" defaultValue="Ada Lovelace" />
            <InfoRow label="Organisation" defaultValue="Analytical Engines Ltd" readOnly />
          </Panel>
          <Panel title="Move simulation" padded style={{ overflow: 'visible' }}>
            <p style={{ marginBottom: 8, color: 'var(--ink-soft)' }}>
              This simulation is in {projectLabel(projects[0].title, projects[0].number)}.
            </p>
            <ProjectPicker
              projects={projects}
              value={project}
              onChange={setProject}
              placeholder="Move simulation to…"
            />
            <div style={{ height: 8 }} />
            <ProjectPicker projects={[]} onChange={setProject} />
          </Panel>
        </div>
      </Section>
      <Section title="Table">
        <div
          className="page-card"
          style={{ border: '1px solid var(--rule)', borderRadius: 8, background: 'var(--paper)' }}
        >
          <div
            className="table-head"
            style={{
              display: 'grid',
              gridTemplateColumns: '2fr 1fr 1fr 1fr 1fr 1fr 1fr',
              padding: '8px 16px',
              fontSize: 11,
              color: 'var(--ink-mute)',
            }}
          >
            <span>Project</span>
            <span>Running</span>
            <span>Current</span>
            <span>Total</span>
            <span>Spend</span>
            <span>Storage</span>
            <span>Models</span>
          </div>
          {rows.map((row) => {
            const size = formatBytes(row.bytes);
            return (
              <div
                key={row.number}
                className="table-row projects-row menu-row"
                style={{
                  display: 'grid',
                  gridTemplateColumns: '2fr 1fr 1fr 1fr 1fr 1fr 1fr',
                  padding: '10px 16px',
                  borderTop: '1px solid var(--rule-soft)',
                }}
              >
                <span data-label="Project" style={{ fontFamily: 'var(--font-serif)' }}>
                  <a href="#/projects" className={link.className} style={link.style}>
                    {projectLabel(row.title, row.number)}
                  </a>
                </span>
                <span data-label="Running">{row.running || '—'}</span>
                <span data-label="Current">1</span>
                <span data-label="Total">12</span>
                <span data-label="Spend">{formatMoney('gbp', row.spend)}</span>
                <span data-label="Storage">
                  {size.value} {size.unit}
                </span>
                <span
                  data-label="Models"
                  style={{ display: 'flex', justifyContent: 'space-between' }}
                >
                  6.9.1
                  <span className="row-menu" aria-label="Row menu">
                    <Icon drawing="rowMenu" />
                  </span>
                </span>
              </div>
            );
          })}
        </div>
      </Section>
      <Section title="Status bar">
        <div
          className="status-bar"
          style={{
            display: 'flex',
            alignItems: 'center',
            gap: 18,
            height: 34,
            padding: '0 20px',
            background: 'var(--paper)',
            borderTop: '1px solid var(--rule)',
            fontSize: 12,
          }}
        >
          <span className="status-full">Cores in use: 96</span>
          <span className="status-short" style={{ alignItems: 'center', gap: 4 }}>
            <Icon drawing="cores" /> 96
          </span>
          <span
            className="status-divider"
            style={{ width: 1, height: 14, background: 'var(--rule)' }}
          />
          <span className="status-full">Memory in use: 384 GiB</span>
          <span className="status-short" style={{ alignItems: 'center', gap: 4 }}>
            <Icon drawing="memory" /> 384
          </span>
          <span style={{ marginLeft: 'auto' }}>
            <Button variant="ghost" size="sm">
              <Icon drawing="sync" /> Sync
            </Button>
          </span>
        </div>
      </Section>
      <Section title="Dashboard tiles">
        <div className="dash-tiles" style={{ display: 'flex', gap: 12 }}>
          {['Cores in use', 'Memory in use', 'Company spend rate'].map((label) => (
            <div key={label} className="dash-tile" style={tile}>
              {label}
            </div>
          ))}
          <div className="dash-tile dash-tile-wide" style={tile}>
            Outstanding billing
          </div>
        </div>
      </Section>
      <Section title="Simulations, detail view">
        <div className="sim-page" data-view="detail" style={{ display: 'flex', gap: 12 }}>
          <div className="sim-list" style={{ ...tile, width: 240, flexShrink: 0 }}>
            Runs
          </div>
          <div className="sim-detail" style={{ ...tile, flex: 1 }}>
            <span className="sim-back" style={{ alignItems: 'center', gap: 4 }}>
              <Icon drawing="back" /> Back
            </span>
            <span className="sim-title" style={{ fontFamily: 'var(--font-serif)', fontSize: 22 }}>
              Harbour Tunnel smoke run
            </span>
          </div>
        </div>
      </Section>
      {dialog && (
        <ConfirmDialog
          title="Delete project"
          confirmLabel="Delete"
          confirmColor="var(--red-fill)"
          onConfirm={() => setDialog(false)}
          onCancel={() => setDialog(false)}
        >
          Every simulation in Harbour Tunnel (10077) will be deleted. This cannot be undone.
        </ConfirmDialog>
      )}
      <p id="gallery-ready" hidden>
        ready
      </p>
    </main>
  );
}

mountConsoleStylesheet();
createRoot(document.getElementById('root') as HTMLElement).render(
  <StrictMode>
    <HashRouter>
      <Gallery />
    </HashRouter>
  </StrictMode>,
);
