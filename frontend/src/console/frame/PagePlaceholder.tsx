// What a console page shows until it is built.
import { PageHeader } from '../kit/PageHeader';

export function PagePlaceholder({ title }: { title: string }) {
  return (
    <div className="page-placeholder">
      <PageHeader title={title} subtitle="This page is not available yet." />
    </div>
  );
}
